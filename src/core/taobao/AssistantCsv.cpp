#include "core/taobao/AssistantCsv.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/fetch/PageFetcher.h"
#include "core/text/Gbk.h"

namespace quellix {
namespace {

struct ValueMap {
  std::string_view from;
  std::string_view to;
};

void MapValue(std::string& cell, std::initializer_list<ValueMap> table) {
  for (const ValueMap& entry : table) {
    if (cell == entry.from) {
      cell = entry.to;
      return;
    }
  }
}

void TrueToFlag(std::string& cell) {
  cell = cell == "true" ? "1" : "0";
}

// Writes all of data to an open descriptor; false with errno set on failure.
bool WriteAll(int fd, std::string_view data) {
  std::size_t written = 0;
  while (written < data.size()) {
    const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// Creates or replaces the file at path with data. On failure the partial file
// is removed and the errno value is returned; 0 on success.
int WriteWholeFile(const std::string& path, std::string_view data, bool sync) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  int code = 0;
  if (!WriteAll(fd, data) || (sync && ::fsync(fd) != 0)) code = errno;
  if (::close(fd) != 0 && code == 0) code = errno;
  if (code != 0) ::unlink(path.c_str());
  return code;
}

}  // namespace

std::string AssistantCsvHeader() {
  std::string header;
  for (const AssistantColumn& column : AssistantColumns()) {
    if (column.number > 1) header += '\t';
    header += column.caption;
  }
  header += "\r\n";
  return header;
}

void ConvertAssistantValues(AssistantRow& row, const AssistantPlace& place) {
  MapValue(row.Cell(kColStuffStatus), {{"new", "0"}, {"second", "1"}, {"unused", "2"}});
  if (!place.province.empty() || !place.city.empty()) {
    row.Cell(kColProvince) = place.province;
    row.Cell(kColCity) = place.city;
  }
  MapValue(row.Cell(kColSaleType), {{"auction", "a"}, {"fixed", "b"}});
  MapValue(row.Cell(kColFreightPayer), {{"buyer", "1"}, {"seller", "2"}});
  TrueToFlag(row.Cell(kColInvoice));
  TrueToFlag(row.Cell(kColWarranty));
  TrueToFlag(row.Cell(kColShowcase));
  TrueToFlag(row.Cell(kColDiscount));
  MapValue(row.Cell(kColAutoFill), {{"time_card", "1"}, {"fee_card", "2"}});
}

std::string PictureName(std::string_view address) {
  std::string name;
  name.reserve(address.size());
  for (char c : address) {
    if (c != '/' && c != ':' && c != '.') name += c;
  }
  return name;
}

bool StoreItemPicture(AssistantRow& row, PageFetcher& fetcher, const std::string& pictureFolder) {
  std::string& cell = row.Cell(kColPicture);
  const std::string data = fetcher.FetchPage(cell + std::string(kPictureRendition));
  if (data.empty()) return false;
  const std::string name = PictureName(cell);
  // The name is GBK text; file names on this system are UTF-8.
  const std::string file = pictureFolder + "/" + Utf8FromGbk(name) + ".tbi";
  if (WriteWholeFile(file, data, false) != 0) return false;
  cell = name + std::string(kPictureReference);
  return true;
}

void QuoteAssistantCells(AssistantRow& row) {
  for (const AssistantColumn& column : AssistantColumns()) {
    if (column.quoted) {
      std::string& cell = row.Cell(column.number);
      cell = '"' + cell + '"';
    }
  }
}

void ConvertRowForAssistant(AssistantRow& row, const AssistantPlace& place, PageFetcher& fetcher,
                            const std::string& pictureFolder) {
  ConvertAssistantValues(row, place);
  StoreItemPicture(row, fetcher, pictureFolder);
  QuoteAssistantCells(row);
}

std::string AssistantCsvLine(const AssistantRow& row) {
  std::string line;
  for (int number = 1; number <= kAssistantColumnCount; ++number) {
    if (number > 1) line += '\t';
    line += row.Cell(number);
  }
  return line;
}

bool WriteUtf16File(const std::string& path, std::string_view gbkText, bool withMark, std::string* reason) {
  if (gbkText.empty()) return true;
  std::string data;
  if (withMark) data = "\xFF\xFE";
  data += Utf16LeFromGbk(gbkText);

  // A target that exists and is not a regular file (a device, a pipe) is
  // written directly: renaming a temporary file over it would replace it.
  struct stat target {};
  if (::stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    int code = fd < 0 ? errno : 0;
    if (fd >= 0 && !WriteAll(fd, data)) code = errno;
    if (fd >= 0 && ::close(fd) != 0 && code == 0) code = errno;
    if (code != 0 && reason) *reason = std::strerror(code);
    return code == 0;
  }

  const std::string temp = path + ".tmp";
  int code = WriteWholeFile(temp, data, true);
  if (code == 0 && std::rename(temp.c_str(), path.c_str()) != 0) {
    code = errno;
    ::unlink(temp.c_str());
  }
  if (code != 0) {
    if (reason) *reason = std::strerror(code);
    return false;
  }
  return true;
}

}  // namespace quellix
