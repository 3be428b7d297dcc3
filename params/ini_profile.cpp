// SPDX-License-Identifier: GPL-3.0-or-later
#include "params/ini_profile.h"

#include <cstddef>
#include <vector>

namespace vexalon {

namespace {

// The longest value the Windows functions hand back through a 255-byte buffer.
constexpr std::size_t MaxValueLength = 254;

const char LineEnd[] = "\r\n";
const char ByteOrderMark[] = "\xEF\xBB\xBF";

enum class LineKind { Other, Comment, Header, Key };

// One line of the text, [Begin, End) with its line end.
struct Line {
  std::size_t Begin;
  std::size_t End;
  LineKind Kind;
  std::string Name;   // section name of a header, key name of a key line
  std::string Value;  // value of a key line, as read
};

std::size_t ByteOrderMarkLength(const std::string& text) {
  const std::size_t length = sizeof ByteOrderMark - 1;
  return text.compare(0, length, ByteOrderMark) == 0 ? length : 0;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string Trim(const std::string& text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t n = 0; n < a.size(); ++n) {
    if (Lower(a[n]) != Lower(b[n])) return false;
  }
  return true;
}

std::string Unquote(const std::string& value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

void Classify(const std::string& content, Line& line) {
  std::size_t start = 0;
  while (start < content.size() && IsBlank(content[start])) ++start;
  line.Kind = LineKind::Other;
  if (start == content.size()) return;
  if (content[start] == ';') {
    line.Kind = LineKind::Comment;
  } else if (content[start] == '[') {
    // A header that lacks its "]" still names a section, up to the line end.
    std::size_t close = content.find(']', start + 1);
    if (close == std::string::npos) close = content.size();
    line.Kind = LineKind::Header;
    line.Name = Trim(content.substr(start + 1, close - start - 1));
  } else {
    std::size_t equals = content.find('=', start);
    if (equals == std::string::npos) return;
    std::string name = Trim(content.substr(start, equals - start));
    if (name.empty()) return;
    line.Kind = LineKind::Key;
    line.Name = name;
    line.Value = Unquote(Trim(content.substr(equals + 1)));
  }
}

// Splits at LF; a CR before the LF belongs to the line end. A last line without
// a line end is still a line.
std::vector<Line> SplitLines(const std::string& text) {
  std::vector<Line> lines;
  // An editor's UTF-8 mark before the first line is not part of that line's text.
  std::size_t begin = ByteOrderMarkLength(text);
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    end = (end == std::string::npos) ? text.size() : end + 1;
    std::size_t contentEnd = end;
    if (contentEnd > begin && text[contentEnd - 1] == '\n') --contentEnd;
    if (contentEnd > begin && text[contentEnd - 1] == '\r') --contentEnd;
    Line line{begin, end, LineKind::Other, {}, {}};
    Classify(text.substr(begin, contentEnd - begin), line);
    lines.push_back(std::move(line));
    begin = end;
  }
  return lines;
}

// Index of the first header named section, or lines.size().
std::size_t FindSection(const std::vector<Line>& lines, const std::string& section) {
  for (std::size_t n = 0; n < lines.size(); ++n) {
    if (lines[n].Kind == LineKind::Header && SameName(lines[n].Name, section)) return n;
  }
  return lines.size();
}

bool HasLineBreak(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}

bool Writable(const std::string& section, const std::string& key, const std::string& value) {
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return false;
  if (section.find(']') != std::string::npos) return false;
  if (key.empty() || key.find('=') != std::string::npos) return false;
  return key[0] != ';' && key[0] != '[';
}

// The text up to `end` with a line end after its last line, if it lacks one.
std::string WithLineEnd(const std::string& text, std::size_t end) {
  std::string head = text.substr(0, end);
  if (head.size() == ByteOrderMarkLength(head)) return head;  // no line yet
  if (head.back() == '\r') {
    head += '\n';
  } else if (head.back() != '\n') {
    head += LineEnd;
  }
  return head;
}

}  // namespace

std::string GetProfileString(const std::string& fileText, const std::string& section,
                             const std::string& key, const std::string& defaultText) {
  const std::string sectionName = Trim(section);
  const std::string keyName = Trim(key);
  const std::vector<Line> lines = SplitLines(fileText);
  std::string result = defaultText;
  for (std::size_t n = FindSection(lines, sectionName) + 1; n < lines.size(); ++n) {
    if (lines[n].Kind == LineKind::Header) break;
    if (lines[n].Kind == LineKind::Key && SameName(lines[n].Name, keyName)) {
      result = lines[n].Value;
      break;
    }
  }
  if (result.size() > MaxValueLength) result.resize(MaxValueLength);
  return result;
}

bool HasProfileSection(const std::string& fileText, const std::string& section) {
  const std::vector<Line> lines = SplitLines(fileText);
  return FindSection(lines, Trim(section)) < lines.size();
}

std::string WriteProfileString(const std::string& fileText, const std::string& section,
                               const std::string& key, const std::string& value) {
  const std::string sectionName = Trim(section);
  const std::string keyName = Trim(key);
  if (!Writable(sectionName, keyName, value)) return fileText;

  const std::vector<Line> lines = SplitLines(fileText);
  const std::size_t header = FindSection(lines, sectionName);
  if (header == lines.size()) {
    return WithLineEnd(fileText, fileText.size()) + "[" + sectionName + "]" + LineEnd + keyName +
           "=" + value + LineEnd;
  }

  std::size_t lastKey = header;
  for (std::size_t n = header + 1; n < lines.size(); ++n) {
    const Line& line = lines[n];
    if (line.Kind == LineKind::Header) break;
    if (line.Kind != LineKind::Key) continue;
    if (SameName(line.Name, keyName)) {
      return fileText.substr(0, line.Begin) + line.Name + "=" + value + LineEnd +
             fileText.substr(line.End);
    }
    lastKey = n;
  }
  const std::size_t insertAt = lines[lastKey].End;
  return WithLineEnd(fileText, insertAt) + keyName + "=" + value + LineEnd +
         fileText.substr(insertAt);
}

}  // namespace vexalon
