// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/FontWarmUp.h"

#include <QFont>

#include <fontconfig/fontconfig.h>

namespace {

// The family fontconfig gives for `face`: the face itself where it is
// installed, else what its rules put in its place (the first of the fonts Qt
// would fall back to).
QString standIn(const QString &face)
{
    QString found;
    FcPattern *pattern = FcPatternCreate();
    const QByteArray name = face.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(name.constData()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern *match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8 *family = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family)
            found = QString::fromUtf8(reinterpret_cast<const char *>(family));
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return found;
}

} // namespace

FontWarmUp::FontWarmUp(const QStringList &faces)
{
    // Started here, in the body, where every member is already made: the
    // thread may run to its end before the constructor goes on, and what it
    // fills must exist by then.
    m_thread = std::thread([this, faces] {
        FcInit();
        for (const QString &face : faces) {
            const QString found = standIn(face);
            if (!found.isEmpty() && found.compare(face, Qt::CaseInsensitive) != 0)
                m_substitutes.append({ face, found });
        }
    });
}

FontWarmUp::~FontWarmUp()
{
    if (m_thread.joinable())
        m_thread.join();
}

void FontWarmUp::wait()
{
    if (m_thread.joinable())
        m_thread.join();
    for (const auto &[face, found] : std::as_const(m_substitutes))
        QFont::insertSubstitution(face, found);
    m_substitutes.clear();
}
