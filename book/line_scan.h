#pragma once
// Fast walks over the lines of a book file's bytes, without splitting them: counting lines,
// skipping lines, finding a line by its text or its first byte, and finding where the bytes
// stop being in the written form (every line followed by CR LF). Used by the record book only.
//
// Every function takes a text [p, end) that starts at a line start and ends at the end of the
// file's bytes or right after a line end. A line ends at CR, at LF or at CR LF (one line end);
// text after the last line end is one more line; a line end at the very end adds no line. A NUL
// is an ordinary byte. Nothing is read outside [p, end).

#include <QByteArrayView>

namespace kel::scan {

struct TLineEnd {
  const char *LineEnd; // where the line's text ends (its CR or LF, or end)
  const char *Next;    // the start of the next line (after CR, LF or CR LF), or end
};
// The end of the line that starts at p (p < end).
TLineEnd NextLine(const char *p, const char *end);

// Where a walk stopped.
struct TStop {
  const char *At;  // a line start, or end
  qsizetype Lines; // lines passed from p to at (all lines of the text when At is end)
  bool Found;      // the walk found what it looked for at `At` (never when At is end)
};

// Passes n lines (n >= 0): at is the start of line n of the text, or end (then lines counts
// every line of the text, which may be fewer than n, or n when line n would start at end).
TStop SkipLines(const char *p, const char *end, qsizetype n);
qsizetype CountLines(const char *p, const char *end);
// The first line that equals text when A-Z and a-z are not told apart.
TStop FindLine(const char *p, const char *end, QByteArrayView text);
// The first line whose first byte is c.
TStop FindLineStarting(const char *p, const char *end, char c);

// The longest stretch [p, result) made of whole lines each followed by CR LF: result is the start
// of the first line that ends otherwise (LF alone, CR alone, or no line end), or end.
const char *WrittenFormEnd(const char *p, const char *end);

// What FindPair looks for: a byte that is A1 or B1 with one that is A2 or B2 gap bytes after it
// (gap >= 0; a gap of 0 asks for one byte), or any byte that is not ASCII. Find scans a book for
// the two rarest letters of a query in both cases this way, and looks closer only there.
struct TPairProbe {
  char A1 = 0, B1 = 0, A2 = 0, B2 = 0;
  qsizetype Gap = 0;
};
// The first byte of [p, end) where the probe's pair starts or that is not ASCII; end if none.
const char *FindPair(const char *p, const char *end, const TPairProbe &probe);

// A and B equal when A-Z and a-z are not told apart.
bool EqualFolded(QByteArrayView a, QByteArrayView b);

// The walks are built for every processor (build 0) and, on x86-64, for AVX2 (1) and AVX-512BW
// (2); they run on the fastest build the processor supports. For tests: how many builds this
// processor runs, and which one to use (-1: the fastest).
int Builds();
void UseBuild(int build);

} // namespace kel::scan
