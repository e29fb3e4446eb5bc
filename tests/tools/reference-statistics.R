# SPDX-License-Identifier: GPL-3.0-or-later
# The figures tst_statistics expects, computed by R's psych and multilevel from
# the statistics fixture as the program exports it: the rows printed here are
# the tables of tests/tst_statistics.cpp. The tests themselves never need R.
#
# To compute them again (Debian: apt-get install r-base-core r-cran-psych
# r-cran-multilevel), from the top of the source tree after `make build`:
#
#   build/debug/tests/kvir_statistics_fixture /tmp/fixture.csv
#   Rscript tests/tools/reference-statistics.R /tmp/fixture.csv content/ScoringKey.h
#
# and paste each block into the _data() function its heading names.
suppressPackageStartupMessages({
    library(psych)
    library(multilevel)
})

arguments <- commandArgs(trailingOnly = TRUE)
if (length(arguments) != 2)
    stop("usage: reference-statistics.R FIXTURE.csv ScoringKey.h")

# The wide export: ';' between cells, decimal commas, a byte-order mark.
records <- read.csv(arguments[1], sep = ";", dec = ",", check.names = FALSE,
    fileEncoding = "UTF-8-BOM", stringsAsFactors = FALSE)

# The scoring key as the program holds it: one brace list of items per scale,
# padded with zeros.
key.lines <- grep("^\\s*\\{ [0-9]", readLines(arguments[2], encoding = "UTF-8"), value = TRUE)
key <- lapply(regmatches(key.lines, gregexpr("[0-9]+", key.lines)),
    function(items) { items <- as.integer(items); items[items != 0] })
stopifnot(length(key) == 23)
letters.of.scales <- c("А", "В", "С", LETTERS[4:23])

# A 0 (never answered) or -1 (the choice taken back) is no score.
answers <- as.matrix(records[, paste("Пункт", 1:145)])
answers[answers < 1 | answers > 7] <- NA

form <- records[["Форма"]]
subject <- records[["Оцениваемый"]]
managers <- unique(subject)

number <- function(value) {
    if (is.na(value)) "qQNaN()" else sprintf("%.6f", value)
}
list.of <- function(values) {
    paste0("QList<double> { ", paste(sapply(values, number), collapse = ", "), " }")
}

cat("// alphaMatchesPsych_data(): every record, psych::alpha with its defaults\n")
for (scale in 1:23) {
    x <- answers[, key[[scale]], drop = FALSE]
    # A record that scored none of the scale's items is no record of it.
    x <- x[rowSums(!is.na(x)) > 0, , drop = FALSE]
    colnames(x) <- paste0("i", key[[scale]])
    a <- suppressWarnings(alpha(as.data.frame(x), warnings = FALSE))
    # Items without variance are left out of psych's item tables.
    drop <- rest <- rep(NA, length(key[[scale]]))
    names(drop) <- names(rest) <- colnames(x)
    drop[rownames(a$alpha.drop)] <- a$alpha.drop$raw_alpha
    rest[rownames(a$item.stats)] <- a$item.stats$r.drop
    cat(sprintf("    QTest::newRow(\"%s\") << %d << %d << %s << %s << %s << %s << %s\n        << %s\n        << %s;\n",
        letters.of.scales[scale], scale - 1, nrow(x), number(a$total$mean), number(a$total$sd),
        number(a$total$raw_alpha), number(a$feldt$lower.ci), number(a$feldt$upper.ci),
        list.of(drop), list.of(rest)))
}

# The groups of one manager's raters that a comparison speaks of.
groups <- list(subordinates = 1, colleagues = 3, others = c(1, 2, 3))

cat("\n// agreementMatchesMultilevel_data(): multilevel::rwg.j, sigma^2 = 4, per scale\n")
for (manager in seq_along(managers)) {
    for (group in names(groups)) {
        rows <- subject == managers[manager] & form %in% groups[[group]]
        agreement <- counted <- lowest <- highest <- c()
        for (scale in 1:23) {
            x <- answers[rows, key[[scale]], drop = FALSE]
            r <- rwg.j(x, rep(1, nrow(x)), ranvar = 4)
            means <- rowMeans(x, na.rm = TRUE)
            means <- means[!is.na(means)]
            # Agreement and range are told from three raters.
            agreement <- c(agreement, if (r$gsize >= 3) r$rwg.j else NA)
            counted <- c(counted, r$gsize)
            lowest <- c(lowest, if (length(means) >= 3) min(means) else NA)
            highest <- c(highest, if (length(means) >= 3) max(means) else NA)
        }
        cat(sprintf("    QTest::newRow(\"%d %s\") << %d << %s\n        << QList<int> { %s }\n        << %s\n        << %s\n        << %s;\n",
            manager, group, manager - 1, paste0("QList<int> { ", paste(groups[[group]], collapse = ", "), " }"),
            paste(counted, collapse = ", "), list.of(agreement), list.of(lowest), list.of(highest)))
    }
}

cat("\n// itemRwgMatchesMultilevel_data(): multilevel::rwg, sigma^2 = 4, all others\n")
for (manager in seq_along(managers)) {
    rows <- subject == managers[manager] & form %in% groups$others
    for (item in c(1, 12, 23, 106, 120)) {
        r <- rwg(answers[rows, item], rep(1, sum(rows)), ranvar = 4)
        cat(sprintf("    QTest::newRow(\"%d item %d\") << %d << %d << %d << %s;\n",
            manager, item, manager - 1, item, r$gsize, number(r$rwg)))
    }
}

# To twelve significant digits, always with a point: a C++ double.
precise <- function(value) {
    text <- sprintf("%.12g", value)
    if (grepl("[.e]", text)) text else paste0(text, ".0")
}

cat("\n// fQuantileMatchesR_data(): qf\n")
for (df in list(c(35, 210), c(9, 36), c(29, 116), c(2, 2), c(99, 693), c(4999, 34993))) {
    for (p in c(0.025, 0.975)) {
        cat(sprintf("    QTest::newRow(\"%g of F(%g, %g)\") << %g << %g.0 << %g.0 << %s;\n",
            p, df[1], df[2], p, df[1], df[2], precise(qf(p, df[1], df[2]))))
    }
}
