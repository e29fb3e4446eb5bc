// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the program's artwork and synthesises its two sounds, so that every
// committed picture and clip can be made again from source:
//
//     kvir_make_artwork <app folder>
//
// writes artwork/*.png and sounds/*.wav under the given folder. The build does
// not run it; the results are committed. Only QtGui's raster painter is used,
// so no display is needed.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// ---------------------------------------------------------------- pictures

bool savePng(const QImage &image, const QString &path)
{
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

QPainterPath checkMarkPath()
{
    // In an 18 x 18 cell: a short stroke down to the right, a long one up.
    QPainterPath path;
    path.moveTo(3.0, 9.5);
    path.lineTo(7.0, 13.5);
    path.lineTo(15.0, 4.5);
    return path;
}

enum class GlyphKind { Enter, Exit };

// The button glyphs: a green check mark for Enter, a red one with a black
// outline for Esc, and for each a greyed, embossed variant for the disabled state
// in the manner of classic button glyphs.
QImage checkMark(GlyphKind kind, bool disabled, int scale)
{
    QImage image(18 * scale, 18 * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    const QPainterPath path = checkMarkPath();
    auto stroke = [&](const QColor &colour, qreal width, QPointF offset = {}) {
        painter.save();
        painter.translate(offset);
        painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        painter.restore();
    };
    if (disabled) {
        stroke(Qt::white, 3.2, { 1.0, 1.0 });
        stroke(QColor(0x80, 0x80, 0x80), 3.2);
    } else if (kind == GlyphKind::Enter) {
        stroke(QColor(0x0b, 0x5e, 0x16), 4.4);
        stroke(QColor(0x22, 0xb1, 0x31), 2.6);
    } else {
        stroke(Qt::black, 4.6);
        stroke(QColor(0xe8, 0x1c, 0x1c), 2.6);
    }
    return image;
}

// The window icon: a questionnaire card on a maroon tile, with lines of text
// and the seven-point scale, one point chosen in red. Small sizes drop detail.
QImage windowIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // Small sizes are drawn on whole pixels so that their edges stay crisp.
    auto snap = [size](QRectF rect) { return size > 32 ? rect : QRectF(rect.toRect()); };

    const QRectF tile
        = size > 32 ? QRectF(s * 0.03, s * 0.03, s * 0.94, s * 0.94) : QRectF(0, 0, s, s);
    QLinearGradient tileFill(tile.topLeft(), tile.bottomLeft());
    tileFill.setColorAt(0.0, QColor(0xa8, 0x2a, 0x2a));
    tileFill.setColorAt(1.0, QColor(0x6a, 0x0e, 0x0e));
    painter.setPen(Qt::NoPen);
    painter.setBrush(tileFill);
    painter.drawRoundedRect(tile, s * 0.18, s * 0.18);

    const QRectF card = snap(QRectF(s * 0.17, s * 0.14, s * 0.66, s * 0.72));
    painter.setBrush(QColor(0x2a, 0x05, 0x05, 0x50));
    painter.drawRoundedRect(card.translated(s * 0.02, s * 0.03), s * 0.06, s * 0.06);
    painter.setBrush(QColor(0xfb, 0xfa, 0xf6));
    painter.drawRoundedRect(card, s * 0.06, s * 0.06);

    const qreal left = card.left() + card.width() * 0.14;
    const qreal right = card.right() - card.width() * 0.14;
    const QColor ink(0x55, 0x5a, 0x66);
    if (size >= 22) {
        const qreal lineHeight = std::max(1.0, s * 0.045);
        const qreal lengths[] = { 1.0, 0.82, 0.93 };
        for (int i = 0; i < 3; ++i) {
            const qreal y = card.top() + card.height() * (0.16 + 0.14 * i);
            painter.setBrush(ink);
            painter.drawRoundedRect(snap(QRectF(left, y, (right - left) * lengths[i], lineHeight)),
                lineHeight / 2, lineHeight / 2);
        }
    }

    // The scale: an axis with seven points, the fifth one chosen.
    qreal axisY = card.top() + card.height() * (size >= 22 ? 0.74 : 0.6);
    const qreal axisWidth = std::max(1.0, std::round(s * 0.025));
    if (size <= 32)
        axisY = std::floor(axisY) + axisWidth / 2;
    painter.setBrush(ink);
    painter.drawRect(snap(QRectF(left, axisY - axisWidth / 2, right - left, axisWidth)));
    const int points = size >= 32 ? 7 : 4;
    const int chosen = size >= 32 ? 4 : 2;
    for (int i = 0; i < points; ++i) {
        const qreal x = left + (right - left) * i / (points - 1);
        const bool isChosen = i == chosen;
        const qreal radius = s * (isChosen ? 0.075 : 0.032) + (size < 32 ? 0.4 : 0.0);
        painter.setBrush(isChosen ? QColor(0xe0, 0x1b, 0x1b) : ink);
        painter.drawEllipse(QPointF(x, axisY), radius, radius);
    }
    return image;
}

// ------------------------------------------------------------------ sounds

constexpr int SampleRate = 22050;

struct Note
{
    double start; // seconds
    double frequency; // Hz
    double loudness; // relative
    double decay; // seconds for the level to fall to 1/e
};

// A soft bell-like tone: a sine with two quiet overtones, a short attack and an
// exponential decay; the whole clip fades out at its end so it never clicks.
std::vector<double> render(const std::vector<Note> &notes, double length)
{
    const auto count = std::size_t(std::lround(length * SampleRate));
    std::vector<double> samples(count, 0.0);
    constexpr double attack = 0.012;
    constexpr double fadeOut = 0.25;
    for (const Note &note : notes) {
        for (std::size_t i = std::size_t(note.start * SampleRate); i < count; ++i) {
            const double t = double(i) / SampleRate - note.start;
            const double envelope = std::min(1.0, t / attack) * std::exp(-t / note.decay);
            const double phase = 2.0 * std::numbers::pi * note.frequency * t;
            samples[i] += note.loudness * envelope
                * (std::sin(phase) + 0.28 * std::sin(2.0 * phase) * std::exp(-t / 0.25)
                    + 0.08 * std::sin(3.0 * phase) * std::exp(-t / 0.12));
        }
    }
    double peak = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double left = length - double(i) / SampleRate;
        if (left < fadeOut)
            samples[i] *= left / fadeOut;
        peak = std::max(peak, std::abs(samples[i]));
    }
    for (double &sample : samples)
        sample *= 0.55 / peak; // about -5 dBFS: audible, never harsh
    return samples;
}

// A PCM WAVE file, 16 bits, mono, 22 050 Hz.
bool saveWave(const std::vector<double> &samples, const QString &path)
{
    QByteArray data;
    data.reserve(qsizetype(samples.size() * 2));
    for (double sample : samples) {
        const auto value = qint16(std::lround(std::clamp(sample, -1.0, 1.0) * 32767.0));
        char bytes[2];
        qToLittleEndian(value, bytes);
        data.append(bytes, 2);
    }
    QByteArray file;
    auto put32 = [&file](quint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        file.append(bytes, 4);
    };
    auto put16 = [&file](quint16 value) {
        char bytes[2];
        qToLittleEndian(value, bytes);
        file.append(bytes, 2);
    };
    file.append("RIFF", 4);
    put32(quint32(36 + data.size()));
    file.append("WAVEfmt ", 8);
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(SampleRate);
    put32(SampleRate * 2);
    put16(2);
    put16(16);
    file.append("data", 4);
    put32(quint32(data.size()));
    file.append(data);

    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// Note frequencies, equal temperament.
constexpr double C5 = 523.25, E5 = 659.26, G5 = 783.99, A5 = 880.00, C6 = 1046.50, E6 = 1318.51;

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <app folder>\n", argv[0]);
        return 2;
    }
    const QDir app(QString::fromLocal8Bit(argv[1]));
    if (!app.mkpath(u"artwork"_s) || !app.mkpath(u"sounds"_s)) {
        std::fprintf(stderr, "cannot create the output folders under %s\n", argv[1]);
        return 1;
    }
    const QString artwork = app.filePath(u"artwork"_s);
    const QString sounds = app.filePath(u"sounds"_s);

    bool ok = true;
    for (int scale : { 1, 2 }) {
        const QString suffix = scale == 1 ? u".png"_s : u"@2x.png"_s;
        ok &= savePng(
            checkMark(GlyphKind::Enter, false, scale), artwork + u"/enter-glyph"_s + suffix);
        ok &= savePng(checkMark(GlyphKind::Enter, true, scale),
            artwork + u"/enter-glyph-disabled"_s + suffix);
        ok &= savePng(
            checkMark(GlyphKind::Exit, false, scale), artwork + u"/exit-glyph"_s + suffix);
        ok &= savePng(
            checkMark(GlyphKind::Exit, true, scale), artwork + u"/exit-glyph-disabled"_s + suffix);
    }
    for (int size : { 16, 22, 24, 32, 48, 64, 128, 256 })
        ok &= savePng(windowIcon(size), artwork + u"/kvirqel-%1.png"_s.arg(size));

    // Start: a calm rising arpeggio. Finish: a brighter figure settling on a chord.
    ok &= saveWave(render({ { 0.00, C5, 1.0, 0.55 }, { 0.16, E5, 0.9, 0.55 },
                              { 0.32, G5, 0.85, 0.6 }, { 0.50, C6, 0.8, 0.7 } },
                       2.1),
        sounds + u"/ID_START.wav"_s);
    ok &= saveWave(
        render({ { 0.00, G5, 0.8, 0.35 }, { 0.12, A5, 0.7, 0.35 }, { 0.24, E6, 0.6, 0.4 },
                   { 0.40, C5, 0.8, 0.6 }, { 0.40, E5, 0.7, 0.6 }, { 0.40, C6, 0.7, 0.6 } },
            1.9),
        sounds + u"/ID_FINISH.wav"_s);
    return ok ? 0 : 1;
}
