#include "reports/document/TextMetrics.h"

#include <algorithm>

#include <QImage>
#include <QString>
#include <map>
#include <memory>

namespace tarlo::reports {

QFont FontSpec::toQFont() const {
    QFont f(QString::fromStdString(family));
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    // Metrics and drawing must agree on every device: no hinting, no kerning changes by device.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

struct TextMetrics::Impl {
    QImage device{1, 1, QImage::Format_ARGB32};
    std::map<std::string, std::unique_ptr<QFontMetricsF>> cache;
};

TextMetrics::TextMetrics() : d_(new Impl) {
    const int dpm = int(kUnitsPerInch / 0.0254 + 0.5);
    d_->device.setDotsPerMeterX(dpm);
    d_->device.setDotsPerMeterY(dpm);
}

TextMetrics &TextMetrics::instance() {
    static TextMetrics m;
    return m;
}

const QFontMetricsF &TextMetrics::metrics(const FontSpec &font) {
    std::string key = font.family + '|' + std::to_string(font.pointSize) + (font.bold ? "b" : "") +
                      (font.italic ? "i" : "") + (font.underline ? "u" : "");
    auto it = d_->cache.find(key);
    if (it == d_->cache.end())
        it = d_->cache.emplace(key, std::make_unique<QFontMetricsF>(font.toQFont(), &d_->device)).first;
    return *it->second;
}

double TextMetrics::width(const FontSpec &font, const std::string &text) {
    return metrics(font).horizontalAdvance(QString::fromStdString(text));
}

std::vector<std::string> TextMetrics::lines(const FontSpec &font, const std::string &text, double width, bool wrap,
                                            bool wholeWords) {
    std::vector<std::string> out;
    // Paragraphs end at CR, LF or CR LF.
    std::vector<std::string> paragraphs;
    std::string cur;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char ch = text[i];
        if (ch == '\r' || ch == '\n') {
            paragraphs.push_back(cur);
            cur.clear();
            if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            cur += ch;
        }
    }
    paragraphs.push_back(cur);
    if (!wrap) return paragraphs;

    const QFontMetricsF &fm = metrics(font);
    for (const std::string &p : paragraphs) {
        QString para = QString::fromStdString(p);
        if (para.isEmpty() || fm.horizontalAdvance(para) <= width) {
            out.push_back(p);
            continue;
        }
        QString line;
        int i = 0;
        const int n = int(para.size());
        while (i < n) {
            // The next word with the blanks before it.
            int j = i;
            while (j < n && para[j] == ' ') ++j;
            while (j < n && para[j] != ' ') ++j;
            QString word = para.mid(i, j - i);
            QString candidate = line + word;
            if (fm.horizontalAdvance(candidate) <= width) {
                line = candidate;
                i = j;
                continue;
            }
            if (!line.isEmpty()) {
                out.push_back(line.toStdString());
                line.clear();
                // Blanks at a break are dropped.
                while (i < n && para[i] == ' ') ++i;
                continue;
            }
            QString w = word.trimmed();
            if (wholeWords) {
                // A word too wide even when set smaller, joined by hyphens as double names are,
                // breaks after the last hyphen that fits rather than being cut short.
                int cut = -1;
                if (fm.horizontalAdvance(w) * 0.75 > width)
                    for (int h = int(w.indexOf('-')); h >= 0 && h + 1 < w.size(); h = int(w.indexOf('-', h + 1))) {
                        if (fm.horizontalAdvance(w.left(h + 1)) > width) break;
                        cut = h + 1;
                    }
                if (cut > 0) {
                    out.push_back(w.left(cut).toStdString());
                    i += int(word.size() - w.size()) + cut;
                    continue;
                }
                // A word that fits when set smaller stays whole, and so do dates and numbers (for
                // the caller to cut with its mark); a word of letters that does not fit (a Chinese
                // name, written without spaces, or a long name with no hyphen) breaks between
                // characters below, as a last resort, rather than being cut short.
                const bool name = std::any_of(w.begin(), w.end(), [](QChar ch) { return ch.isLetter(); });
                if (!name || fm.horizontalAdvance(w) * 0.75 <= width) {
                    out.push_back(w.toStdString());
                    i = j;
                    while (i < n && para[i] == ' ') ++i;
                    continue;
                }
            }
            // A word wider than the line: break it between characters, never inside one (a
            // surrogate pair, or a letter with its combining marks).
            const auto whole = [&w](int k) {
                while (k < w.size() && (w[k].isLowSurrogate() || w[k].category() == QChar::Mark_NonSpacing)) ++k;
                return k;
            };
            int k = whole(1);
            while (k < w.size() && fm.horizontalAdvance(w.left(whole(k + 1))) <= width) k = whole(k + 1);
            out.push_back(w.left(k).toStdString());
            i += int(word.size() - w.size()) + k;
        }
        if (!line.isEmpty()) out.push_back(line.toStdString());
    }
    return out;
}

std::string TextMetrics::elided(const FontSpec &font, const std::string &text, double width, bool always) {
    const QFontMetricsF &fm = metrics(font);
    const QString mark = QStringLiteral("\u2026");
    const QString s = QString::fromStdString(text);
    if (!always && fm.horizontalAdvance(s) <= width) return text;
    // Whole characters only: a surrogate pair or a letter with its combining marks is never split.
    int k = int(s.size()) + (always ? 1 : 0);
    while (k > 0) {
        --k;
        while (k > 0 && k < s.size() && (s[k].isLowSurrogate() || s[k].category() == QChar::Mark_NonSpacing)) --k;
        const QString candidate = s.left(k).trimmed() + mark;
        if (fm.horizontalAdvance(candidate) <= width) return candidate.toStdString();
    }
    return mark.toStdString();
}

}  // namespace tarlo::reports
