#include "app/TurkishCase.h"

namespace tesvira {

QString turkishUpper(QString text) {
    // The one letter whose Turkish capital differs is done by hand; "ı" goes
    // to "I" under the general rule already.
    for (QChar& c : text) {
        if (c == u'i') c = QChar(0x0130); // İ
    }
    return text.toUpper();
}

} // namespace tesvira
