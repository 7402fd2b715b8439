#include "render/PosterBatch.h"

#include <QImage>
#include <QSaveFile>
#include <QString>
#include <algorithm>
#include <fstream>
#include <system_error>

#include "core/platform/Utf8Path.h"
#include "core/text/Gbk.h"
#include "core/text/MessageLanguage.h"
#include "render/PosterRenderer.h"

namespace quellix::render {
namespace {

namespace fs = std::filesystem;

// Pictures asked for at a time: several in flight, and no more of them held
// in memory than this.
constexpr std::size_t kChunk = 32;
constexpr std::size_t kLongestItemId = 64;
constexpr int kJpegQuality = 90;

// An id that names a file: letters, digits, '-' and '_' only.
bool IsFileSafeId(const std::string& id) {
  if (id.empty() || id.size() > kLongestItemId) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

std::string Shown(const fs::path& path) {
  return GbkFromUtf8(platform::Utf8Text(path));
}

QString QtPath(const fs::path& path) {
  return QString::fromStdString(platform::Utf8Text(path));
}

// Makes the folder and writes (and removes) a probe file in it; the reason
// why not, or empty.
std::string PrepareFolder(const fs::path& folder) {
  std::error_code error;
  if (folder.empty()) return Gbk("没有指定存放海报的文件夹", "no folder was given for the posters");
  fs::create_directories(folder, error);
  if (error || !fs::is_directory(folder, error)) {
    return Gbk("不能建立存放海报的文件夹 ", "the folder for the posters cannot be made: ") + Shown(folder) +
           (error ? ": " + GbkFromUtf8(error.message()) : std::string());
  }
  const fs::path probe = folder / ".quellix-write-probe";
  bool written = false;
  {
    std::ofstream out(probe, std::ios::binary | std::ios::trunc);
    out << "probe";
    out.flush();
    written = static_cast<bool>(out);
  }
  fs::remove(probe, error);
  if (!written) {
    return Gbk("存放海报的文件夹不能写入：", "the folder for the posters cannot be written: ") + Shown(folder) +
           Gbk("。请换一个文件夹，或者给这个文件夹写入权限。", ". Choose another folder or allow writing to this one.");
  }
  return {};
}

// Writes the image in one step (a temporary file renamed over the target);
// the reason why not, or empty.
std::string WriteImage(const QImage& image, const fs::path& file, PosterFileType type) {
  QSaveFile out(QtPath(file));
  if (!out.open(QIODevice::WriteOnly)) {
    return Gbk("海报文件不能写入：", "the poster file cannot be written: ") + Shown(file) + ": " +
           GbkFromUtf8(out.errorString().toStdString());
  }
  const bool jpeg = type == PosterFileType::Jpeg;
  if (!image.save(&out, jpeg ? "JPEG" : "PNG", jpeg ? kJpegQuality : -1)) {
    out.cancelWriting();
    return Gbk("海报文件不能写入：", "the poster file cannot be written: ") + Shown(file);
  }
  if (!out.commit()) {
    return Gbk("海报文件不能写入：", "the poster file cannot be written: ") + Shown(file) + ": " +
           GbkFromUtf8(out.errorString().toStdString());
  }
  return {};
}

}  // namespace

PosterBatchResult MakePosters(const std::vector<poster::PosterContent>& contents, const PosterBatchSetup& setup,
                              PageFetcher& fetcher, const std::function<void(int, int)>& progress,
                              const std::atomic<bool>* stop) {
  PosterBatchResult result;
  result.posters.resize(contents.size());
  for (std::size_t i = 0; i < contents.size(); ++i) result.posters[i].itemId = contents[i].itemId;
  result.folderError = PrepareFolder(setup.folder);
  if (!result.folderError.empty()) {
    for (PosterFile& poster : result.posters) poster.error = result.folderError;
    return result;
  }
  const auto stopped = [stop] { return stop && stop->load(); };
  const char* const extension = setup.type == PosterFileType::Jpeg ? ".jpg" : ".png";
  const int total = static_cast<int>(contents.size());
  int done = 0;

  for (std::size_t from = 0; from < contents.size(); from += kChunk) {
    const std::size_t to = std::min(contents.size(), from + kChunk);
    std::vector<std::string> urls;
    urls.reserve(to - from);
    for (std::size_t i = from; i < to; ++i) {
      // A poster that is not made needs no picture.
      urls.push_back(IsFileSafeId(contents[i].itemId) ? contents[i].pictureUrl : std::string());
    }
    std::vector<poster::Picture> pictures = stopped() ? std::vector<poster::Picture>(urls.size())
                                                      : poster::FetchPictures(urls, setup.pictures, fetcher, stop);
    for (std::size_t i = from; i < to; ++i) {
      const poster::PosterContent& content = contents[i];
      PosterFile& poster = result.posters[i];
      poster::Picture& picture = pictures[i - from];
      if (stopped()) {
        poster.error = Gbk("已停止，这张海报没有生成", "stopped before this poster was made");
      } else if (!IsFileSafeId(content.itemId)) {
        poster.error = content.itemId.empty()
                           ? Gbk("商品没有编号，海报无法命名", "the item has no id to name its poster")
                           : Gbk("商品编号只能含字母、数字、- 和 _，不能作文件名：",
                                 "an item id may hold only letters, digits, - and _ to name a file: ") +
                                 GbkFromUtf8(content.itemId);
      } else {
        QImage image;
        if (!picture.bytes.empty()) {
          std::string reason;
          image = DecodePicture(picture.bytes, &reason);
          if (image.isNull()) picture.reason = reason;
        }
        std::string().swap(picture.bytes);  // the bytes are not needed any more
        // The drawing notes the placeholder; why it stands there is told first.
        if (image.isNull() && !picture.reason.empty()) {
          poster.notes.push_back(Gbk("商品图片未能使用：", "the item's picture was not used: ") + picture.reason);
        }
        DrawnPoster drawn = DrawPoster(setup.layout, content, image);
        poster.notes.insert(poster.notes.end(), drawn.notes.begin(), drawn.notes.end());
        if (drawn.image.isNull()) {
          poster.error = drawn.error.empty() ? Gbk("海报无法绘制", "the poster cannot be drawn") : drawn.error;
        } else {
          const fs::path file = setup.folder / platform::Utf8Path(content.itemId + extension);
          poster.error = WriteImage(drawn.image, file, setup.type);
          if (poster.error.empty()) {
            poster.file = file;
            ++result.written;
          }
        }
      }
      ++done;
      if (progress) progress(done, total);
    }
  }
  return result;
}

}  // namespace quellix::render
