// The scan loop of LineScan.h, compiled once per CPU family by the kernel
// files (LineScanSse2.cpp, LineScanAvx2.cpp) inside a namespace of their
// own, with TARVEX_SCAN_AVX2 set for the AVX2 one. Not a header: no guard.
//
// The loop keeps everything it reads per line in registers: the text, the
// range, the table, the kept lines' tail and room. A line is found from the
// line-end mask of the 64-byte block it ends in (CR, LF not after CR, NUL),
// a fast line is checked for digits with one 16-byte compare, keyed from one
// 8-byte load and kept with one 16-byte store. Once a fast line ends in LF
// or CR LF, the loop tries groups of lines of that same shape (length and
// end): one compare per vector of the group's bytes against what each byte
// must be, all keys of the group at once, one bit test per line.

// Every function here is compiled for the kernel's CPU family: the AVX2
// file does not build with -mavx2, so nothing it takes from shared headers
// (inline functions the linker may pick for every caller) needs AVX2.
#if defined(TARVEX_SCAN_AVX2)
#define SCAN_TARGET __attribute__((target("avx2,bmi,bmi2")))
#else
#define SCAN_TARGET
#endif

// ---- the 64-byte block ---------------------------------------------------

struct Block {
  std::uint64_t ends;  // CR, LF not after CR, NUL
  std::uint64_t nul;
};

#if defined(TARVEX_SCAN_AVX2)
SCAN_TARGET inline std::uint64_t mask64(__m256i low, __m256i high) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
         (static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32);
}

SCAN_TARGET inline Block classify(const char* p, std::uint64_t& crBefore) {
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i zero = _mm256_setzero_si256();
  const std::uint64_t crs = mask64(_mm256_cmpeq_epi8(a, cr), _mm256_cmpeq_epi8(b, cr));
  const std::uint64_t lfs = mask64(_mm256_cmpeq_epi8(a, lf), _mm256_cmpeq_epi8(b, lf));
  const std::uint64_t nuls = mask64(_mm256_cmpeq_epi8(a, zero), _mm256_cmpeq_epi8(b, zero));
  const std::uint64_t ends = crs | (lfs & ~((crs << 1) | crBefore));
  crBefore = crs >> 63;
  return {ends | nuls, nuls};
}
#elif defined(__SSE2__)
SCAN_TARGET inline Block classify(const char* p, std::uint64_t& crBefore) {
  std::uint64_t crs = 0;
  std::uint64_t lfs = 0;
  std::uint64_t nuls = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const auto bits = [&](__m128i same) {
      return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(same))) << (16 * i);
    };
    crs |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')));
    lfs |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
    nuls |= bits(_mm_cmpeq_epi8(v, _mm_setzero_si128()));
  }
  const std::uint64_t ends = crs | (lfs & ~((crs << 1) | crBefore));
  crBefore = crs >> 63;
  return {ends | nuls, nuls};
}
#else
SCAN_TARGET inline Block classify(const char* p, std::uint64_t& crBefore) {
  std::uint64_t crs = 0;
  std::uint64_t lfs = 0;
  std::uint64_t nuls = 0;
  for (int i = 0; i < 64; ++i) {
    crs |= std::uint64_t{p[i] == '\r'} << i;
    lfs |= std::uint64_t{p[i] == '\n'} << i;
    nuls |= std::uint64_t{p[i] == '\0'} << i;
  }
  const std::uint64_t ends = crs | (lfs & ~((crs << 1) | crBefore));
  crBefore = crs >> 63;
  return {ends | nuls, nuls};
}
#endif

// ---- one line ------------------------------------------------------------

// Bit i set when byte i of the 16 at p is no ASCII digit.
SCAN_TARGET inline unsigned nonDigits16(const char* p) {
#if defined(__SSE2__)
  const __m128i d = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8('0'));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d))) ^ 0xFFFFu;
#else
  unsigned bits = 0;
  for (unsigned i = 0; i < 16; ++i) bits |= unsigned{p[i] < '0' || p[i] > '9'} << i;
  return bits;
#endif
}

// Copies 16 bytes (a fast line and what follows it) from p to out.
SCAN_TARGET inline void copy16(char* out, const char* p) {
#if defined(__SSE2__)
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
#else
  std::memcpy(out, p, 16);
#endif
}

// The value of the digits at p (all digits), as many as `shift` leaves:
// 8 * (8 - digits). Little-endian: the first digit is the lowest byte.
SCAN_TARGET inline std::uint32_t keyOf(const char* p, unsigned shift) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  v = (v & 0x0F0F0F0F0F0F0F0Full) << shift;
  v = (v * 2561) >> 8;
  v = ((v & 0x00FF00FF00FF00FFull) * 6553601) >> 16;
  return static_cast<std::uint32_t>(((v & 0x0000FFFF0000FFFFull) * 42949672960001ull) >> 32);
}

// Forms: a run in another number form (NumberForm.h), every line on the
// general path as with None, through decideFormLine.
enum class Table { None, Exact, Remembered, Forms };
template <Table T>
constexpr bool kFastPaths = T == Table::Exact || T == Table::Remembered;

// The table's answer for one key: 1, 0, or -1 when the remembered table has
// not been asked yet. The remembered table is this thread's own.
template <Table T>
SCAN_TARGET inline int answerOf(std::uint32_t key, const std::uint64_t* words) {
  if constexpr (T == Table::Exact) {
    return static_cast<int>((words[key >> 6] >> (key & 63)) & 1);
  } else {
    const unsigned two = static_cast<unsigned>(words[key >> 5] >> ((key & 31) * 2)) & 3;
    return two == 0 ? -1 : static_cast<int>(two >> 1);
  }
}

// ---- a national number -----------------------------------------------------

// The --national form's common lines (digits, blanks, -, ., brackets, a
// '+'; no blank at either end; at most 32 bytes) read from two 16-byte
// loads: when the line is a national number, it is decided and kept here
// and true is returned; any other line (no national number, full-width
// brackets, blanks to trim, a longer line) is left to decideFormLine,
// which gives the same answer for every line this takes.
// The shape of the last national line taken (where its digits and its
// other bytes stand): an export writes every number alike, so the next
// line is checked against it with a few compares and its digits gathered
// with two shuffles (AVX2 kernel; the plain one takes such lines in groups
// only, below).
struct NationalShape {
  std::size_t length = 0;  // 0: none yet
  std::uint32_t digitBits = 0;
  std::size_t skip = 0;  // the country code's digits
  std::uint32_t version = 0;  // changes with the shape
  char bytes[32] = {};  // the last line's: the same non-digits are wanted
#if defined(TARVEX_SCAN_AVX2)
  std::uint32_t used = 0;
  __m128i line[2] = {};  // the same bytes, loaded
  __m128i gather[2] = {};  // each half's digits to their places, in order
  __m128i leadWant = {};  // the country code and the first digit 1 ...
  std::uint32_t leadMask = 0;  // ... in these bytes of the gathered digits
#endif
};

// Remembers the shape of a national line of `count` digits at `digitBits`.
SCAN_TARGET inline void rememberShape(NationalShape& shape, const char* p, std::size_t length,
                                      std::uint32_t digitBits, std::size_t skip) {
  if (shape.length == length && shape.digitBits == digitBits && shape.skip == skip &&
      std::memcmp(shape.bytes, p, length) == 0) {
    return;
  }
  ++shape.version;
  shape.length = length;
  shape.digitBits = digitBits;
  shape.skip = skip;
  std::memcpy(shape.bytes, p, 32);
#if defined(TARVEX_SCAN_AVX2)
  alignas(16) unsigned char gather[2][16];
  alignas(16) char lead[16] = {};
  std::memset(gather, 0x80, sizeof gather);
  std::size_t k = 0;
  for (std::uint32_t bits = digitBits; bits != 0; bits &= bits - 1, ++k) {
    const auto at = static_cast<unsigned>(std::countr_zero(bits));
    gather[at / 16][k] = static_cast<unsigned char>(at % 16);
  }
  std::memcpy(lead, skip == 2 ? "861" : skip == 4 ? "00861" : "1", skip + 1);
  shape.used = length == 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << length) - 1;
  shape.line[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  shape.line[1] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  shape.gather[0] = _mm_load_si128(reinterpret_cast<const __m128i*>(gather[0]));
  shape.gather[1] = _mm_load_si128(reinterpret_cast<const __m128i*>(gather[1]));
  shape.leadWant = _mm_load_si128(reinterpret_cast<const __m128i*>(lead));
  shape.leadMask = (1u << (skip + 1)) - 1;
#endif
}

// Keeps (or not) a line whose national number is `number`.
SCAN_TARGET inline void keepNational(const char* p, std::size_t length, const char* number, const ScanRules& rules,
                                     SegmentLookup& lookup, KeptLines& kept) {
  // `number` is followed by readable bytes: 8 can be loaded for the key.
  const std::uint32_t key = keyOf(number, static_cast<unsigned>(8 * (8 - rules.digits)));
  int answer = rules.exact ? answerOf<Table::Exact>(key, rules.table) : answerOf<Table::Remembered>(key, rules.table);
  if (answer < 0) answer = lookup.containsDigitsSlow(key, std::string_view(number, rules.digits)) ? 1 : 0;
  if ((answer != 0) == rules.exclude) return;
  const std::string_view national(number, kNationalDigits);
  keepFormLine(std::string_view(p, length), national, rules, kept);
}

// A line of the remembered shape: true when taken.
SCAN_TARGET inline bool nationalLineOfShape(const NationalShape& shape, const char* p, std::size_t length,
                                            const ScanRules& rules, SegmentLookup& lookup, KeptLines& kept) {
#if defined(TARVEX_SCAN_AVX2)
  if (length != shape.length || shape.length == 0) return false;
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  const auto digitsOf = [](__m128i v) {
    const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d)));
  };
  const std::uint32_t digits = (digitsOf(lo) | (digitsOf(hi) << 16)) & shape.used;
  const std::uint32_t same =
      static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(lo, shape.line[0]))) |
      (static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(hi, shape.line[1]))) << 16);
  if (digits != shape.digitBits || ((same | digits) & shape.used) != shape.used) return false;
  const __m128i number =
      _mm_or_si128(_mm_shuffle_epi8(lo, shape.gather[0]), _mm_shuffle_epi8(hi, shape.gather[1]));
  const auto lead = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(number, shape.leadWant)));
  if ((lead & shape.leadMask) != shape.leadMask) return false;
  alignas(16) char gathered[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(gathered), number);
  keepNational(p, length, gathered + shape.skip, rules, lookup, kept);
  return true;
#else
  (void)shape, (void)p, (void)length, (void)rules, (void)lookup, (void)kept;
  return false;
#endif
}

SCAN_TARGET inline bool nationalLine(const char* p, std::size_t length, const ScanRules& rules,
                                     SegmentLookup& lookup, KeptLines& kept, NationalShape& shape) {
#if defined(__SSE2__)
  if (length < kNationalDigits || length > 32 || p[0] == ' ' || p[length - 1] == ' ') return false;
  std::uint32_t digitBits = 0;
  std::uint32_t otherBits = 0;
  std::uint32_t plusBits = 0;
  for (int half = 0; half < 2; ++half) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * half));
    const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d);
    const __m128i plus = _mm_cmpeq_epi8(v, _mm_set1_epi8('+'));
    __m128i other = _mm_or_si128(plus, _mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
    other = _mm_or_si128(other, _mm_cmpeq_epi8(v, _mm_set1_epi8('-')));
    other = _mm_or_si128(other, _mm_cmpeq_epi8(v, _mm_set1_epi8('.')));
    other = _mm_or_si128(other, _mm_cmpeq_epi8(v, _mm_set1_epi8('(')));
    other = _mm_or_si128(other, _mm_cmpeq_epi8(v, _mm_set1_epi8(')')));
    other = _mm_or_si128(other, _mm_cmpeq_epi8(v, _mm_set1_epi8('[')));
    other = _mm_or_si128(other, _mm_cmpeq_epi8(v, _mm_set1_epi8(']')));
    const int shift = 16 * half;
    digitBits |= static_cast<std::uint32_t>(_mm_movemask_epi8(digit)) << shift;
    otherBits |= static_cast<std::uint32_t>(_mm_movemask_epi8(other)) << shift;
    plusBits |= static_cast<std::uint32_t>(_mm_movemask_epi8(plus)) << shift;
  }
  const std::uint32_t used = length == 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << length) - 1;
  digitBits &= used;
  plusBits &= used;
  if ((digitBits | (otherBits & used)) != used) return false;
  // One '+', before the first digit, and then only +86.
  if (plusBits != 0 && ((plusBits & (plusBits - 1)) != 0 || plusBits > (digitBits & (0u - digitBits)))) return false;
  const int count = std::popcount(digitBits);
  const std::uint32_t allDigits = digitBits;
  const auto next = [&]() {
    const char c = p[std::countr_zero(digitBits)];
    digitBits &= digitBits - 1;
    return c;
  };
  if (count == 13) {
    if (next() != '8' || next() != '6') return false;
  } else if (count == 15 && plusBits == 0) {
    if (next() != '0' || next() != '0' || next() != '8' || next() != '6') return false;
  } else if (count != static_cast<int>(kNationalDigits) || plusBits != 0) {
    return false;
  }
  char number[kNationalDigits];
  for (char& c : number) c = next();
  if (number[0] != '1') return false;
  rememberShape(shape, p, length, allDigits, static_cast<std::size_t>(count) - kNationalDigits);
  keepNational(p, length, number, rules, lookup, kept);
  return true;
#else
  (void)p, (void)length, (void)rules, (void)lookup, (void)kept, (void)shape;
  return false;
#endif
}

// ---- a record's column -----------------------------------------------------

// The 64 bytes at p: bit i set where byte i is the delimiter, a quote, a
// byte of 128 or more, a line's end (CR, LF, NUL). One pass of loads.
struct RecordBits {
  std::uint64_t delimiters;
  std::uint64_t quotes;
  std::uint64_t high;
  std::uint64_t ends;
};

SCAN_TARGET inline RecordBits recordBits(const char* p, char delimiter) {
#if defined(TARVEX_SCAN_AVX2)
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  const __m256i d = _mm256_set1_epi8(delimiter);
  const __m256i q = _mm256_set1_epi8('"');
  // A byte is CR, LF or NUL when it equals the entry of its low half in
  // this table (a byte of 128 or more looks up a zero, which it is not).
  const __m256i endOf = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '\n', 0, 0, '\r', 0, 0,  //
                                         0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '\n', 0, 0, '\r', 0, 0);
  return {mask64(_mm256_cmpeq_epi8(a, d), _mm256_cmpeq_epi8(b, d)),
          mask64(_mm256_cmpeq_epi8(a, q), _mm256_cmpeq_epi8(b, q)), mask64(a, b),
          mask64(_mm256_cmpeq_epi8(a, _mm256_shuffle_epi8(endOf, a)),
                 _mm256_cmpeq_epi8(b, _mm256_shuffle_epi8(endOf, b)))};
#elif defined(__SSE2__)
  RecordBits bits{0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const auto at = [&](__m128i m) {
      return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m))) << (16 * i);
    };
    bits.delimiters |= at(_mm_cmpeq_epi8(v, _mm_set1_epi8(delimiter)));
    bits.quotes |= at(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')));
    bits.high |= at(v);
    bits.ends |= at(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))),
                                 _mm_cmpeq_epi8(v, _mm_setzero_si128())));
  }
  return bits;
#else
  RecordBits bits{0, 0, 0, 0};
  for (int i = 0; i < 64; ++i) {
    bits.delimiters |= std::uint64_t{p[i] == delimiter} << i;
    bits.quotes |= std::uint64_t{p[i] == '"'} << i;
    bits.high |= std::uint64_t{static_cast<unsigned char>(p[i]) >= 0x80} << i;
    bits.ends |= std::uint64_t{p[i] == '\r' || p[i] == '\n' || p[i] == '\0'} << i;
  }
  return bits;
#endif
}

// What a column's records are decided by, taken from the rules once per
// scan so that the record loop keeps them at hand.
struct ColumnRules {
  std::size_t column = 0;
  char delimiter = '\0';
  bool national = false;
  bool exclude = false;
  bool exact = false;
  std::size_t digits = 0;  // 1 to 8: the prefix length
  const std::uint64_t* table = nullptr;
  unsigned digitMask = 0;   // the key's bytes
#if defined(TARVEX_SCAN_AVX2)
  __m128i keyGather = {};  // the first `digits` bytes to bytes 8 - digits .. 7, zeros before
  // Constants kept here rather than made again for every record.
  __m128i zeros = {};
  __m128i nines = {};
  __m128i tens = {};
  __m128i hundreds = {};
#endif
};

SCAN_TARGET inline ColumnRules columnRulesOf(const ScanRules& rules) {
  ColumnRules c;
  c.column = rules.form->column;
  c.delimiter = rules.form->delimiter;
  c.national = rules.form->national;
  c.exclude = rules.exclude;
  c.exact = rules.exact;
  c.digits = rules.digits;
  c.table = rules.table;
  c.digitMask = (1u << c.digits) - 1;
#if defined(TARVEX_SCAN_AVX2)
  c.zeros = _mm_set1_epi8('0');
  c.nines = _mm_set1_epi8(9);
  c.tens = _mm_set1_epi16(0x010A);
  c.hundreds = _mm_set1_epi32(0x00010064);
  alignas(16) unsigned char gather[16];
  std::memset(gather, 0x80, sizeof gather);
  for (std::size_t i = 0; i < c.digits && i < 8; ++i) gather[8 - c.digits + i] = static_cast<unsigned char>(i);
  c.keyGather = _mm_load_si128(reinterpret_cast<const __m128i*>(gather));
#endif
  return c;
}

// The key of the `digits` bytes at p (16 readable), or -1 when one of them
// is no digit.
SCAN_TARGET inline std::int64_t digitKeyOf(const char* p, const ColumnRules& c) {
#if defined(TARVEX_SCAN_AVX2)
  const __m128i d = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), c.zeros);
  const auto digitBits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, c.nines), d)));
  if ((~digitBits & c.digitMask) != 0) return -1;
  __m128i v = _mm_shuffle_epi8(d, c.keyGather);
  v = _mm_maddubs_epi16(v, c.tens);      // 10 x first + second
  v = _mm_madd_epi16(v, c.hundreds);     // 100 x first pair + second
  const auto x = static_cast<std::uint64_t>(_mm_cvtsi128_si64(v));
  return static_cast<std::int64_t>((x & 0xFFFFFFFFu) * 10000 + (x >> 32));
#else
  if ((nonDigits16(p) & c.digitMask) != 0) return -1;
  return keyOf(p, static_cast<unsigned>(8 * (8 - c.digits)));
#endif
}

// The --column form's common records (at most 64 bytes, nothing to trim at
// their ends, no quote doubled before the number's field, the field itself
// unquoted; with a '|' delimiter, ASCII only): the field found from the
// masks of its delimiters and quotes (`bits`, of the 64 bytes at p),
// decided and kept here, and true returned. Any other record is left to
// decideFormLine, which gives the same answer for every record this takes.
// The bits of x below bit n (1 <= n <= 64).
SCAN_TARGET inline std::uint64_t bitsBelow(std::uint64_t x, std::size_t n) {
#if defined(TARVEX_SCAN_AVX2)
  return _bzhi_u64(x, static_cast<unsigned>(n));
#else
  return x & ((std::uint64_t{2} << (n - 1)) - 1);
#endif
}

// The number's field [start, end) of a record of `length` bytes (below 64)
// from `bounds`, its delimiters and its end (bit `length`), nothing past
// that, and `quotes`, its quotes and maybe more past its end: false when
// the record has fewer fields, a quote doubled before the field, or the
// field quoted or starting at the record's end.
SCAN_TARGET inline __attribute__((always_inline)) bool numberField(std::uint64_t bounds, std::uint64_t quotes,
                                                                   std::size_t length, std::size_t column,
                                                                   std::size_t& start, std::size_t& end) {
  // Past the fields before the number's, from the masks alone. `rest`:
  // the bounds from the field's start on.
  std::uint64_t rest = bounds;
  start = 0;
  for (std::size_t field = 1; field < column; ++field) {
    std::uint64_t after = rest;
    if (((quotes >> start) & 1) != 0) {
      const std::uint64_t more = quotes & (~std::uint64_t{0} << start << 1);
      const std::uint64_t close = more & (0 - more);
      // A quote right after it: doubled. None (close 0), or one past the
      // record's end, leaves no bound after it, and start past the end.
      if ((quotes & (close << 1)) != 0) return false;
      after = rest & (0 - close);
    }
    start = static_cast<std::size_t>(std::countr_zero(after)) + 1;
    if (start >= length) return false;  // fewer fields, or the last one empty
    rest = after & (after - 1);
  }
  if (((quotes >> start) & 1) != 0) return false;
  end = static_cast<std::size_t>(std::countr_zero(rest));
  return true;
}

// Inlined in both of its callers: a call per record costs a fifth of it.
// `column` is form.column, a constant where the record loop knows it.
SCAN_TARGET inline __attribute__((always_inline)) bool columnRecord(const char* p, std::size_t length,
                                                                    const RecordBits& bits, std::size_t column,
                                                                    const ColumnRules& form, const ScanRules& rules,
                                                                    SegmentLookup& lookup, KeptLines& kept) {
  if (length - 1 >= 63 || static_cast<unsigned char>(p[0]) <= 32 || static_cast<unsigned char>(p[length - 1]) <= 32) {
    return false;
  }
  // GB18030 may hide a '|' in a character: such records go the long way.
  if (form.delimiter == '|' && bitsBelow(bits.high, length) != 0) return false;
  // A NUL delimiter (none found) matches no byte of a line.
  std::size_t start;
  std::size_t end;
  if (!numberField(bitsBelow(bits.delimiters, length) | (std::uint64_t{1} << length), bits.quotes, length, column,
                   start, end)) {
    return false;
  }
  const char* first = p + start;
  const char* last = p + end;
  const std::size_t digits = form.digits;
  // A field that starts with the key's digits has nothing to trim before
  // them, and its trimmed end cannot cut into them: the key is read as it
  // stands, the end trimmed only for a kept record.
  std::int64_t digitKey = !form.national && end - start >= digits ? digitKeyOf(first, form) : -1;
  std::string_view number;
  char national[16];  // 16 readable bytes for the digit test below
  const bool asWritten = digitKey >= 0;
  if (!asWritten) {
    while (first < last && static_cast<unsigned char>(*first) <= 32) ++first;
    while (last > first && static_cast<unsigned char>(last[-1]) <= 32) --last;
    number = std::string_view(first, static_cast<std::size_t>(last - first));
    if (form.national && readNationalNumber(number, national)) number = std::string_view(national, kNationalDigits);
    digitKey = number.size() >= digits ? digitKeyOf(number.data(), form) : -1;
  }
  bool found;
  if (digitKey >= 0) {
    const auto key = static_cast<std::uint32_t>(digitKey);
    int answer = form.exact ? answerOf<Table::Exact>(key, form.table) : answerOf<Table::Remembered>(key, form.table);
    if (answer < 0) {
      answer = lookup.containsDigitsSlow(key, std::string_view(asWritten ? first : number.data(), digits)) ? 1 : 0;
    }
    found = answer != 0;
  } else {
    found = lookup.contains(number.substr(0, rules.prefixLength));
  }
  if (found == form.exclude) return true;
  if (asWritten) {
    while (last > first && static_cast<unsigned char>(last[-1]) <= 32) --last;
    number = std::string_view(first, static_cast<std::size_t>(last - first));
  }
  keepFormLine(std::string_view(p, length), number, rules, kept);
  return true;
}

// A record of the line walk (length 0 to whatever).
SCAN_TARGET inline bool columnLine(const char* p, std::size_t length, const ColumnRules& form, const ScanRules& rules,
                                   SegmentLookup& lookup, KeptLines& kept) {
  return length < 64 && columnRecord(p, length, recordBits(p, form.delimiter), form.column, form, rules, lookup, kept);
}

// Where the record loop stopped: `pos` is the next record's start.
struct RecordRun {
  std::size_t pos;
  std::int64_t lines;
  bool stopped;
};

// columnRecord out of line, for the records the record loop does not take
// its shortest way: the loop's own registers stay its own.
SCAN_TARGET __attribute__((noinline)) bool columnRecordApart(const char* p, std::size_t length, const RecordBits& bits,
                                                             const ColumnRules& form, const ScanRules& rules,
                                                             SegmentLookup& lookup, KeptLines& kept) {
  return columnRecord(p, length, bits, form.column, form, rules, lookup, kept);
}

// Keeps a record whose number's field is [first, last), trimmed here.
SCAN_TARGET __attribute__((noinline)) void keepRecord(const char* p, std::size_t length, const char* first,
                                                      const char* last, const ScanRules& rules, KeptLines& kept) {
  while (last > first && static_cast<unsigned char>(last[-1]) <= 32) --last;
  keepFormLine(std::string_view(p, length), std::string_view(first, static_cast<std::size_t>(last - first)), rules,
               kept);
}

// Records one after another from s while they start before `before` (at
// most limit - 64: a record ending in its 64 bytes then ends before
// `limit`, so its CR LF, or the CR alone, is certain): the masks of 64
// bytes are made once and serve every record ending inside them (two of a
// spreadsheet's usual ones). A record whose number's field starts with the
// key's digits is decided here the shortest way (nothing to trim before
// them, its end trimmed only when kept); any other goes to columnRecord,
// and the first one that takes neither, or one that does not end inside
// 64 bytes, is left to the walk. Column: the number's field when a small
// constant, 0 for any other (form.column). Shortest: whether the shortest
// way may read the field as written (no national form, no '|' delimiter:
// columnRecord's rules; no digit for a delimiter). Not inlined: its own
// registers hold the rules.
template <std::size_t Column, Table T, bool Shortest>
SCAN_TARGET __attribute__((noinline)) RecordRun columnRecords(const char* text, std::size_t s, std::size_t before,
                                                              const ColumnRules& columnRules, const ScanRules& rules,
                                                              SegmentLookup& lookup, KeptLines& kept,
                                                              CancelToken stopRequested) {
  const ColumnRules form = columnRules;
  const std::size_t column = Column != 0 ? Column : form.column;
  const std::size_t digits = form.digits;
  const std::uint64_t* const words = form.table;
  const bool exclude = form.exclude;
  std::int64_t lines = 0;
  while (s < before) {
    const char* const window = text + s;
    const RecordBits all = recordBits(window, form.delimiter);
    const std::size_t last = std::min<std::size_t>(64, before - s);  // records start before it
    std::size_t at = 0;  // the next record's start in the window
    for (;;) {
      const std::uint64_t ends = all.ends >> at;
      if (ends == 0) break;  // none ends in the window: the next from here
      const char* const p = window + at;
      const auto length = static_cast<std::size_t>(std::countr_zero(ends));
      if (p[length] == '\0') return {s + at, lines, false};
      bool taken = false;
      if (Shortest && length != 0 && static_cast<unsigned char>(p[0]) > 32 &&
          static_cast<unsigned char>(p[length - 1]) > 32) {
        std::size_t start;
        std::size_t end;
        // The bounds: the delimiters and the record's end (the lowest of ends).
        // A field shorter than the key fails the digit test at its bound
        // (the delimiter is no digit here), so its length needs no test.
        if (numberField(bitsBelow((all.delimiters >> at) | ends, length + 1), all.quotes >> at, length, column, start,
                        end)) {
          const std::int64_t digitKey = digitKeyOf(p + start, form);
          if (digitKey >= 0) {
            const auto key = static_cast<std::uint32_t>(digitKey);
            int answer = answerOf<T>(key, words);
            if (T == Table::Remembered && answer < 0) {
              answer = lookup.containsDigitsSlow(key, std::string_view(p + start, digits)) ? 1 : 0;
            }
            if ((answer != 0) != exclude) keepRecord(p, length, p + start, p + end, rules, kept);
            taken = true;
          }
        }
      }
      if (!taken) {
        // columnRecord reads `high` with a '|' delimiter alone.
        const RecordBits bits{all.delimiters >> at, all.quotes >> at, Shortest ? 0 : all.high >> at, ends};
        if (!columnRecordApart(p, length, bits, form, rules, lookup, kept)) return {s + at, lines, false};
      }
      ++lines;
      std::uint16_t pair;
      std::memcpy(&pair, p + length, 2);
      at += length + (pair == ('\r' | ('\n' << 8)) ? 2 : 1);
      if (at >= last) break;
    }
    if (at == 0) break;  // a record longer than 64 bytes
    s += at;
    if (stopRequested.requested()) return {s, lines, true};
  }
  return {s, lines, false};
}

template <Table T>
SCAN_TARGET inline RecordRun columnRecordsWith(const char* text, std::size_t s, std::size_t before,
                                               const ColumnRules& form, const ScanRules& rules, SegmentLookup& lookup,
                                               KeptLines& kept, CancelToken stopRequested) {
  if (form.national || form.delimiter == '|' || (form.delimiter >= '0' && form.delimiter <= '9')) {
    return columnRecords<0, T, false>(text, s, before, form, rules, lookup, kept, stopRequested);
  }
  switch (form.column) {
    case 1: return columnRecords<1, T, true>(text, s, before, form, rules, lookup, kept, stopRequested);
    case 2: return columnRecords<2, T, true>(text, s, before, form, rules, lookup, kept, stopRequested);
    case 3: return columnRecords<3, T, true>(text, s, before, form, rules, lookup, kept, stopRequested);
    default: return columnRecords<0, T, true>(text, s, before, form, rules, lookup, kept, stopRequested);
  }
}

SCAN_TARGET inline RecordRun columnRecordsOf(const char* text, std::size_t s, std::size_t before,
                                             const ColumnRules& form, const ScanRules& rules, SegmentLookup& lookup,
                                             KeptLines& kept, CancelToken stopRequested) {
  if (form.exact) return columnRecordsWith<Table::Exact>(text, s, before, form, rules, lookup, kept, stopRequested);
  return columnRecordsWith<Table::Remembered>(text, s, before, form, rules, lookup, kept, stopRequested);
}

// ---- a group of lines of one shape ---------------------------------------

#if defined(TARVEX_SCAN_AVX2)
using Vec = __m256i;
SCAN_TARGET inline Vec loadVec(const char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
SCAN_TARGET inline Vec fits(Vec bytes, Vec low, Vec range) {
  const Vec d = _mm256_sub_epi8(bytes, low);
  return _mm256_cmpeq_epi8(_mm256_min_epu8(d, range), d);
}
SCAN_TARGET inline Vec both(Vec a, Vec b) { return _mm256_and_si256(a, b); }
SCAN_TARGET inline bool allSet(Vec v) { return _mm256_movemask_epi8(v) == -1; }
constexpr std::size_t kVecBytes = 32;
constexpr std::size_t kGroupLines = 8;
#elif defined(__SSE2__)
using Vec = __m128i;
SCAN_TARGET inline Vec loadVec(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
SCAN_TARGET inline Vec fits(Vec bytes, Vec low, Vec range) {
  const Vec d = _mm_sub_epi8(bytes, low);
  return _mm_cmpeq_epi8(_mm_min_epu8(d, range), d);
}
SCAN_TARGET inline Vec both(Vec a, Vec b) { return _mm_and_si128(a, b); }
SCAN_TARGET inline bool allSet(Vec v) { return _mm_movemask_epi8(v) == 0xFFFF; }
constexpr std::size_t kVecBytes = 16;
constexpr std::size_t kGroupLines = 4;
#else
constexpr std::size_t kGroupLines = 0;
#endif

#if defined(__SSE2__)
// Lines of up to 14 digits with their end: a group fits kGroupBytes.
constexpr std::size_t kLongestGroupLine = 14;
constexpr std::size_t kGroupBytes = 16 * kGroupLines;
constexpr std::size_t kGroupVecs = kGroupBytes / kVecBytes;
static_assert(kGroupBytes <= kScanPadding);

// What each byte of a group must be: low <= byte <= low + range.
struct Shape {
  std::size_t length = 0;
  std::size_t stride = 0;  // length and its end
  Vec low[kGroupVecs];
  Vec range[kGroupVecs];
};

SCAN_TARGET inline void shapeOf(Shape& shape, std::size_t length, std::size_t stride) {
  alignas(32) unsigned char low[kGroupBytes];
  alignas(32) unsigned char range[kGroupBytes];
  for (std::size_t j = 0; j < kGroupBytes; ++j) {
    const std::size_t k = j % stride;
    if (j >= kGroupLines * stride) {
      low[j] = 0;  // after the group: anything
      range[j] = 255;
    } else if (k < length) {
      low[j] = '0';
      range[j] = 9;
    } else {
      low[j] = stride == length + 2 && k == length ? '\r' : '\n';
      range[j] = 0;
    }
  }
  shape.length = length;
  shape.stride = stride;
  for (std::size_t v = 0; v < kGroupVecs; ++v) {
    std::memcpy(&shape.low[v], low + kVecBytes * v, kVecBytes);
    std::memcpy(&shape.range[v], range + kVecBytes * v, kVecBytes);
  }
}

SCAN_TARGET inline bool isGroup(const Shape& shape, const char* p) {
  Vec ok = fits(loadVec(p), shape.low[0], shape.range[0]);
  for (std::size_t v = 1; v < kGroupVecs; ++v) ok = both(ok, fits(loadVec(p + kVecBytes * v), shape.low[v], shape.range[v]));
  return allSet(ok);
}

#if defined(TARVEX_SCAN_AVX2)
// The keys of the four lines at p, p + stride, ...: 64-bit lanes.
SCAN_TARGET inline __m256i keys4(const char* p, std::size_t stride, __m128i shift) {
  __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  x = _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(x), reinterpret_cast<const double*>(p + stride)));
  __m128i y = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 2 * stride));
  y = _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(y), reinterpret_cast<const double*>(p + 3 * stride)));
  __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(x), y, 1);
  v = _mm256_sll_epi64(_mm256_sub_epi8(v, _mm256_set1_epi8('0')), shift);
  v = _mm256_maddubs_epi16(v, _mm256_set1_epi16(0x010A));   // 10 x first + second
  v = _mm256_madd_epi16(v, _mm256_set1_epi32(0x00010064));  // 100 x first pair + second
  return _mm256_add_epi64(_mm256_mul_epu32(v, _mm256_set1_epi64x(10000)), _mm256_srli_epi64(v, 32));
}

template <Table T>
SCAN_TARGET inline int answers4(__m256i keys, const std::uint64_t* words) {
  const auto* base = reinterpret_cast<const long long*>(words);
  if constexpr (T == Table::Exact) {
    const __m256i w = _mm256_i64gather_epi64(base, _mm256_srli_epi64(keys, 6), 8);
    const __m256i bits = _mm256_srlv_epi64(w, _mm256_and_si256(keys, _mm256_set1_epi64x(63)));
    return _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_slli_epi64(bits, 63)));
  } else {
    const __m256i w = _mm256_i64gather_epi64(base, _mm256_srli_epi64(keys, 5), 8);
    const __m256i two = _mm256_and_si256(
        _mm256_srlv_epi64(w, _mm256_slli_epi64(_mm256_and_si256(keys, _mm256_set1_epi64x(31)), 1)),
        _mm256_set1_epi64x(3));
    if (_mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpeq_epi64(two, _mm256_setzero_si256()))) != 0) return -1;
    return _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_slli_epi64(two, 62)));
  }
}
#endif

// Which lines of the group at p the table holds (bit i for line i); -1 when
// the remembered table has not been asked about one of them yet.
template <Table T>
SCAN_TARGET inline int groupAnswers(const char* p, std::size_t stride, unsigned shift, const std::uint64_t* words) {
#if defined(TARVEX_SCAN_AVX2)
  const __m128i keyShift = _mm_cvtsi32_si128(static_cast<int>(shift));
  const int first = answers4<T>(keys4(p, stride, keyShift), words);
  const int second = answers4<T>(keys4(p + 4 * stride, stride, keyShift), words);
  if (T == Table::Remembered && (first < 0 || second < 0)) return -1;
  return first | (second << 4);
#else
  int bits = 0;
  for (std::size_t i = 0; i < kGroupLines; ++i) {
    const int answer = answerOf<T>(keyOf(p + i * stride, shift), words);
    if (T == Table::Remembered && answer < 0) return -1;
    bits |= answer << i;
  }
  return bits;
#endif
}
#endif  // __SSE2__

// ---- national lines of one shape, in groups ---------------------------------

#if defined(__SSE2__)
// Lines of the last national line's shape (NationalShape: its other bytes
// as they were, digits where it had digits, the country code and the first
// digit as they were) ending in the same LF or CR LF, as many as
// kNationalGroupBytes hold and at most 8: one compare per vector checks
// the group's every byte, and each key is read from the digits' fixed
// places. A line of the group is a line nationalLine takes alike.
constexpr std::size_t kNationalGroupBytes = 128;
constexpr std::size_t kNationalGroupVecs = kNationalGroupBytes / kVecBytes;
static_assert(kNationalGroupBytes <= kScanPadding);

struct NationalGroup {
  std::uint32_t version = 0;  // the NationalShape's it was made from
  std::size_t stride = 0;     // a line and its end; 0: none made yet
  std::size_t lines = 0;      // a group's; 0: the shape makes no group
  std::size_t keyDigits = 0;
  std::size_t keyAt[8] = {};  // each key digit's place in a line
  Vec low[kNationalGroupVecs];
  Vec range[kNationalGroupVecs];
#if defined(TARVEX_SCAN_AVX2)
  std::size_t keyFrom[8] = {};  // where line i's key bytes are loaded; line 0's past the group
  __m256i keyGather = {};       // the key's digits of the 16 bytes loaded to bytes 8 - digits .. 7
#endif
};

SCAN_TARGET inline void nationalGroupOf(NationalGroup& group, const NationalShape& shape, std::size_t stride,
                                        std::size_t digits) {
  group.version = shape.version;
  group.stride = stride;
  group.lines = 0;
  const std::size_t length = shape.length;
  std::uint32_t bits = shape.digitBits;
  std::uint32_t lead = 0;  // the country code's digits and the number's first
  for (std::size_t i = 0; i <= shape.skip; ++i) {
    lead |= bits & (0u - bits);
    if (i < shape.skip) bits &= bits - 1;
  }
  group.keyDigits = digits;
  for (std::size_t i = 0; i < digits; ++i, bits &= bits - 1) {
    group.keyAt[i] = static_cast<std::size_t>(std::countr_zero(bits));
  }
  alignas(32) unsigned char low[kNationalGroupBytes];
  alignas(32) unsigned char range[kNationalGroupBytes];
  const std::size_t lines = std::min<std::size_t>(8, kNationalGroupBytes / stride);
  for (std::size_t j = 0; j < kNationalGroupBytes; ++j) {
    const std::size_t k = j % stride;
    if (j >= lines * stride) {
      low[j] = 0;  // after the group: anything
      range[j] = 255;
    } else if (k >= length) {
      low[j] = stride == length + 2 && k == length ? '\r' : '\n';
      range[j] = 0;
    } else if (((shape.digitBits & ~lead) >> k) & 1) {
      low[j] = '0';
      range[j] = 9;
    } else {
      low[j] = static_cast<unsigned char>(shape.bytes[k]);
      range[j] = 0;
    }
  }
  for (std::size_t v = 0; v < kNationalGroupVecs; ++v) {
    std::memcpy(&group.low[v], low + kVecBytes * v, kVecBytes);
    std::memcpy(&group.range[v], range + kVecBytes * v, kVecBytes);
  }
#if defined(TARVEX_SCAN_AVX2)
  const std::size_t first = group.keyAt[0];
  if (group.keyAt[digits - 1] - first >= 16) return;  // no group: one load does not hold the key
  alignas(16) unsigned char gather[16];
  std::memset(gather, 0x80, sizeof gather);
  for (std::size_t i = 0; i < digits; ++i) gather[8 - digits + i] = static_cast<unsigned char>(group.keyAt[i] - first);
  group.keyGather = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(gather)));
  for (std::size_t i = 0; i < 8; ++i) group.keyFrom[i] = first + (i < lines ? i : 0) * stride;
#endif
  group.lines = lines;
}

SCAN_TARGET inline bool isNationalGroup(const NationalGroup& group, const char* p) {
  Vec ok = fits(loadVec(p), group.low[0], group.range[0]);
  for (std::size_t v = 1; v < kNationalGroupVecs; ++v) {
    ok = both(ok, fits(loadVec(p + kVecBytes * v), group.low[v], group.range[v]));
  }
  return allSet(ok);
}

// Which lines of the group at p the table holds (bit i for line i); -1 when
// the remembered table has not been asked about one of them yet.
template <Table T>
SCAN_TARGET inline int nationalAnswers(const NationalGroup& group, const char* p, const std::uint64_t* words) {
  int bits = 0;
#if defined(TARVEX_SCAN_AVX2)
  for (std::size_t half = 0; 4 * half < group.lines; ++half) {
    const std::size_t* from = group.keyFrom + 4 * half;
    const auto at = [p](std::size_t offset) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + offset)); };
    // Lines 0 and 2 in one register, 1 and 3 in the other: the unpack
    // puts them in order, one key's digits in each 64-bit lane.
    const __m256i even = _mm256_inserti128_si256(_mm256_castsi128_si256(at(from[0])), at(from[2]), 1);
    const __m256i odd = _mm256_inserti128_si256(_mm256_castsi128_si256(at(from[1])), at(from[3]), 1);
    __m256i v = _mm256_unpacklo_epi64(_mm256_shuffle_epi8(even, group.keyGather),
                                      _mm256_shuffle_epi8(odd, group.keyGather));
    v = _mm256_and_si256(v, _mm256_set1_epi8(0x0F));
    v = _mm256_maddubs_epi16(v, _mm256_set1_epi16(0x010A));   // 10 x first + second
    v = _mm256_madd_epi16(v, _mm256_set1_epi32(0x00010064));  // 100 x first pair + second
    const __m256i keys = _mm256_add_epi64(_mm256_mul_epu32(v, _mm256_set1_epi64x(10000)), _mm256_srli_epi64(v, 32));
    const int four = answers4<T>(keys, words);
    if (T == Table::Remembered && four < 0) return -1;
    bits |= four << (4 * half);
  }
#else
  for (std::size_t i = 0; i < group.lines; ++i) {
    const char* line = p + i * group.stride;
    std::uint32_t key = 0;
    for (std::size_t k = 0; k < group.keyDigits; ++k) key = 10 * key + static_cast<std::uint32_t>(line[group.keyAt[k]] - '0');
    const int answer = answerOf<T>(key, words);
    if (T == Table::Remembered && answer < 0) return -1;
    bits |= answer << i;
  }
#endif
  return bits & ((1 << group.lines) - 1);
}

// The 11 digits of a line of the shape, in `buffer`.
SCAN_TARGET inline const char* nationalDigits(const NationalShape& shape, const char* p, char (&buffer)[16]) {
#if defined(TARVEX_SCAN_AVX2)
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(buffer),
                   _mm_or_si128(_mm_shuffle_epi8(lo, shape.gather[0]), _mm_shuffle_epi8(hi, shape.gather[1])));
  return buffer + shape.skip;
#else
  std::uint32_t bits = shape.digitBits;
  for (std::size_t i = 0; i < shape.skip; ++i) bits &= bits - 1;
  for (std::size_t i = 0; i < kNationalDigits; ++i, bits &= bits - 1) buffer[i] = p[std::countr_zero(bits)];
  return buffer;
#endif
}

// Keeps a line of the shape.
SCAN_TARGET inline void keepNationalOfShape(const NationalShape& shape, const char* p, const ScanRules& rules,
                                            KeptLines& kept) {
  char buffer[16];
  const std::string_view national(nationalDigits(shape, p, buffer), kNationalDigits);
  keepFormLine(std::string_view(p, shape.length), national, rules, kept);
}
#endif  // __SSE2__

// ---- the loop --------------------------------------------------------------

template <Table T>
SCAN_TARGET ScanResult scanWith(const ScanText& in, const ScanRules& rules, SegmentLookup& lookup, KeptLines& kept,
                    CancelToken stopRequested) {
  const char* const text = in.text;
  const std::size_t end = in.end;
  const std::size_t limit = in.limit;
  const bool limitEndsText = in.limitEndsText;
  const std::size_t digits = rules.digits;
  const unsigned shift = static_cast<unsigned>(8 * (8 - (kFastPaths<T> ? digits : 8)));
  const std::size_t fastSpan = 16 - digits;  // a fast line holds digits .. 16 bytes
  const std::uint64_t* const words = rules.table;
  const unsigned flip = rules.exclude ? 1u : 0u;
  // A national number's common lines need the digit table (a prefix of 1
  // to 8 digits, no longer than the number).
  [[maybe_unused]] NationalShape lastNational;
#if defined(__SSE2__)
  [[maybe_unused]] NationalGroup nationalGroup;
#endif
  [[maybe_unused]] const bool quickColumn =
      T == Table::Forms && rules.form->column != 0 && digits != 0 && digits == rules.prefixLength;
  [[maybe_unused]] ColumnRules columnRules;
  if constexpr (T == Table::Forms) {
    if (quickColumn) columnRules = columnRulesOf(rules);
  }
  [[maybe_unused]] const bool quickNational = T == Table::Forms && rules.form->national && rules.form->column == 0 &&
                                              digits != 0 && digits == rules.prefixLength;
  // A CR here or later may be the first half of a CR LF not read yet.
  const std::size_t unsure = limitEndsText ? SIZE_MAX : limit - 1;

  std::size_t s = in.pos;
  if (stopRequested.requested()) return ScanResult{s, 0, ScanEnd::Stopped};
  // Every line the fast paths keep takes at most twice its own bytes.
  if constexpr (T != Table::Forms) kept.makeRoom(end > s ? 2 * (end - s) + 64 : 64);
  [[maybe_unused]] char* o = kept.tail();
  [[maybe_unused]] std::int32_t added = 0;
  std::int64_t lines = 0;
  ScanEnd how = ScanEnd::PieceEnd;

#if defined(__SSE2__)
  Shape shape;
  const unsigned flipGroup = flip * ((1u << kGroupLines) - 1);
  std::size_t lastLength = 0;  // the shape of the last fast line ending in LF or CR LF
  std::size_t lastStride = 0;
  int lineByLine = 0;          // fast lines to take one by one before a group again
#endif

  for (;;) {
#if defined(__SSE2__)
    if constexpr (kFastPaths<T>) {
      if (lastStride != 0 && lineByLine == 0) {
        const std::size_t stride = lastStride;
        const std::size_t length = lastLength;
        if (shape.stride != stride || shape.length != length) shapeOf(shape, length, stride);
        const bool lf = stride == length + 1;
        // A group's lines all start before `end` and end inside what was read.
        constexpr std::size_t G = kGroupLines;
        const std::size_t before = std::min(end > (G - 1) * stride ? end - (G - 1) * stride : 0,
                                            limit >= G * stride ? limit - G * stride + 1 : 0);
        const std::size_t from = s;
        while (s < before && isGroup(shape, text + s)) {
          const int answers = groupAnswers<T>(text + s, stride, shift, words);
          if (T == Table::Remembered && answers < 0) break;
          for (unsigned keep = static_cast<unsigned>(answers) ^ flipGroup; keep != 0; keep &= keep - 1) {
            copy16(o, text + s + static_cast<std::size_t>(std::countr_zero(keep)) * stride);
            if (lf) std::memcpy(o + length, "\r\n", 2);
            o += length + 2;
            ++added;
          }
          s += G * stride;
          if (stopRequested.requested()) {
            lines += static_cast<std::int64_t>((s - from) / stride);
            how = ScanEnd::Stopped;
            goto done;
          }
        }
        lines += static_cast<std::int64_t>((s - from) / stride);
        lineByLine = 8;
      }
    }
    if constexpr (T == Table::Forms) {
      if (quickNational && lastStride != 0 && lineByLine == 0) {
        const std::size_t stride = lastStride;
        if (nationalGroup.version != lastNational.version || nationalGroup.stride != stride) {
          nationalGroupOf(nationalGroup, lastNational, stride, digits);
        }
        const std::size_t G = nationalGroup.lines;
        if (G != 0) {
          // A group's lines all start before `end` and end inside what was read.
          const std::size_t before = std::min(end > (G - 1) * stride ? end - (G - 1) * stride : 0,
                                              limit >= G * stride ? limit - G * stride + 1 : 0);
          const unsigned flipLines = flip * ((1u << G) - 1);
          const std::size_t from = s;
          while (s < before && isNationalGroup(nationalGroup, text + s)) {
            const int answers = rules.exact ? nationalAnswers<Table::Exact>(nationalGroup, text + s, words)
                                            : nationalAnswers<Table::Remembered>(nationalGroup, text + s, words);
            if (answers < 0) break;
            for (unsigned keep = static_cast<unsigned>(answers) ^ flipLines; keep != 0; keep &= keep - 1) {
              keepNationalOfShape(lastNational, text + s + static_cast<std::size_t>(std::countr_zero(keep)) * stride,
                                  rules, kept);
            }
            s += G * stride;
            if (stopRequested.requested()) {
              lines += static_cast<std::int64_t>((s - from) / stride);
              how = ScanEnd::Stopped;
              goto done;
            }
          }
          lines += static_cast<std::int64_t>((s - from) / stride);
        }
        lineByLine = 8;
      }
      // Records one after another (columnRecords); the one it leaves goes
      // to the walk below with the 8 after it.
      if (quickColumn && lineByLine == 0) {
        const std::size_t before = std::min(end, limit > 64 ? limit - 64 : 0);
        const RecordRun run = columnRecordsOf(text, s, before, columnRules, rules, lookup, kept, stopRequested);
        s = run.pos;
        lines += run.lines;
        if (run.stopped) {
          how = ScanEnd::Stopped;
          goto done;
        }
        lineByLine = 8;
      }
    }
#endif
    {
      // Line by line, each end from the masks of the block it lies in.
      std::size_t base = s;
      std::uint64_t crBefore = 0;  // a line start never follows the CR of a CR LF
      Block block = classify(text + base, crBefore);
      for (;;) {
        if (s >= end) {
          how = ScanEnd::PieceEnd;
          goto done;
        }
        while (block.ends == 0) {
          if (stopRequested.requested()) {
            how = ScanEnd::Stopped;
            goto done;
          }
          base += 64;
          block = classify(text + base, crBefore);
        }
        const std::size_t e = base + static_cast<std::size_t>(std::countr_zero(block.ends));
        const bool atNul = ((block.nul >> (e - base)) & 1) != 0;
        block.ends &= block.ends - 1;
        if (atNul) [[unlikely]] {
          // The text ends here, or only what was read does.
          if (e >= limit && !limitEndsText) {
            how = ScanEnd::NeedMore;
            goto done;
          }
          if (e == s) {
            how = ScanEnd::TextEnd;
            goto done;
          }
        } else if (e >= unsure && text[e] == '\r') [[unlikely]] {
          how = ScanEnd::NeedMore;
          goto done;
        }

        const std::size_t length = e - s;
        [[maybe_unused]] bool fast = false;
        [[maybe_unused]] bool taken = false;  // by a form's quick path
        if constexpr (kFastPaths<T>) {
          if (length - digits <= fastSpan && (nonDigits16(text + s) & ((1u << length) - 1)) == 0) {
            const std::uint32_t key = keyOf(text + s, shift);
            int answer = answerOf<T>(key, words);
            if (T == Table::Remembered && answer < 0) {
              answer = lookup.containsDigitsSlow(key, std::string_view(text + s, digits)) ? 1 : 0;
            }
            if ((static_cast<unsigned>(answer) ^ flip) != 0) {
              copy16(o, text + s);
              std::memcpy(o + length, "\r\n", 2);
              o += length + 2;
              ++added;
            }
            fast = true;
          }
        }
        if constexpr (T == Table::Forms) {
          // Every kept line goes through kept's own append: nothing is
          // written at `o`, which the loop's end leaves alone.
          taken =
              quickColumn ? columnLine(text + s, length, columnRules, rules, lookup, kept)
              : quickNational && (nationalLineOfShape(lastNational, text + s, length, rules, lookup, kept) ||
                                  nationalLine(text + s, length, rules, lookup, kept, lastNational));
          if (!taken) decideFormLine(std::string_view(text + s, length), rules, lookup, kept);
        } else if (!fast) {
          kept.grew(o, added);
          added = 0;
          decideLine(std::string_view(text + s, length), rules, lookup, kept);
          kept.makeRoom(end > e ? 2 * (end - e) + 64 : 64);
          o = kept.tail();
        }
        ++lines;
        if (atNul) [[unlikely]] {
          s = e;
          how = ScanEnd::TextEnd;
          goto done;
        }
        std::uint16_t pair;
        std::memcpy(&pair, text + e, 2);
        const bool crlf = pair == ('\r' | ('\n' << 8));
        s = e + 1 + (crlf ? 1 : 0);
#if defined(__SSE2__)
        if constexpr (kFastPaths<T>) {
          if (fast && length <= kLongestGroupLine && (crlf || text[e] == '\n')) {
            lastLength = length;
            lastStride = length + (crlf ? 2 : 1);
            if (lineByLine > 0) --lineByLine;
            if (lineByLine == 0) break;  // a group may follow
          } else {
            lastStride = 0;
            lineByLine = 8;
          }
        }
        if constexpr (T == Table::Forms) {
          if (quickColumn) {
            if (lineByLine > 0) --lineByLine;
            if (lineByLine == 0) break;
          }
          // A national line of the shape: a group may follow, as above.
          if (quickNational) {
            if (taken && (crlf || text[e] == '\n')) {
              lastStride = length + (crlf ? 2 : 1);
              if (lineByLine > 0) --lineByLine;
              if (lineByLine == 0) break;
            } else {
              lastStride = 0;
              lineByLine = 8;
            }
          }
        }
#endif
      }
    }
  }
done:
  if constexpr (T != Table::Forms) kept.grew(o, added);
  return ScanResult{s, lines, how};
}

SCAN_TARGET ScanResult scan(const ScanText& text, const ScanRules& rules, SegmentLookup& lookup, KeptLines& kept,
                CancelToken stopRequested) {
  if (rules.form != nullptr) return scanWith<Table::Forms>(text, rules, lookup, kept, stopRequested);
  if (rules.digits == 0) return scanWith<Table::None>(text, rules, lookup, kept, stopRequested);
  if (rules.exact) return scanWith<Table::Exact>(text, rules, lookup, kept, stopRequested);
  return scanWith<Table::Remembered>(text, rules, lookup, kept, stopRequested);
}

#undef SCAN_TARGET
