#pragma once
// Failed comparisons show a QString as its text, not as bytes.

#include <QString>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }
