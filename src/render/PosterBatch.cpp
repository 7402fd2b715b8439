/*
 * Makes one picture file per poster content and records the outcome of each at the same index in
 * the result. MakePosters first proves that the folder can be written, then goes through the
 * contents in chunks: while one chunk is drawn by a group of threads, the pictures of the next are
 * fetched in the background. MakeOne does the work for a single poster and turns its failures into
 * that poster's error text, so one bad item does not end the batch. The caller's thread waits for
 * the drawing threads and reports the progress.
 */
#include "render/PosterBatch.h"

#include <QByteArray>
#include <QImage>
#include <QSaveFile>
#include <QString>
#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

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
// Upper limit for the threads drawing at once, however many processors there are.
constexpr int kMostWorkers = 8;

// An id that names a file: letters, digits, '-' and '_' only.
bool IsFileSafeId(const std::string& id) {
  // The id becomes a file name inside the chosen folder. Dots and separators are refused, so
  // "../x" cannot lead out of it, and an empty id cannot yield a bare ".jpg". The ranges are
  // spelled out so that the locale plays no part.
  if (id.empty() || id.size() > kLongestItemId) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

// Message texts are GBK, so a path has to be converted before it is joined to one.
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
  // If making the folder failed, the second test is skipped and error keeps that reason. If the
  // path is merely not a folder, error may be empty and the message ends with the path.
  if (error || !fs::is_directory(folder, error)) {
    return Gbk("不能建立存放海报的文件夹 ", "the folder for the posters cannot be made: ") + Shown(folder) +
           (error ? ": " + GbkFromUtf8(error.message()) : std::string());
  }
  const fs::path probe = folder / ".quellix-write-probe";
  bool written = false;
  {
    // The inner block closes the stream before the probe is removed, since Windows does not delete
    // a file held open this way. The flush brings a failed write to light before the stream's
    // state is read.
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
  // Until commit() the target is untouched, so any return before it leaves an earlier poster of
  // the same name as it was.
  QSaveFile out(QtPath(file));
  if (!out.open(QIODevice::WriteOnly)) {
    return Gbk("海报文件不能写入：", "the poster file cannot be written: ") + Shown(file) + ": " +
           GbkFromUtf8(out.errorString().toStdString());
  }
  const QByteArray bytes = type == PosterFileType::Jpeg ? EncodeJpeg(image) : EncodePng(image);
  if (bytes.isEmpty()) {
    out.cancelWriting();
    return Gbk("海报无法编码成图片文件：", "the poster cannot be encoded as a picture file: ") + Shown(file);
  }
  // A short write counts as a failure too, so a truncated picture never replaces the target.
  if (out.write(bytes) != bytes.size()) {
    out.cancelWriting();
    return Gbk("海报文件不能写入：", "the poster file cannot be written: ") + Shown(file) + ": " +
           GbkFromUtf8(out.errorString().toStdString());
  }
  if (!out.commit()) {
    return Gbk("海报文件不能写入：", "the poster file cannot be written: ") + Shown(file) + ": " +
           GbkFromUtf8(out.errorString().toStdString());
  }
  return {};
}

// Decodes the picture, draws the poster and writes its file.
void MakeOne(const poster::PosterContent& content, poster::Picture& picture, const PosterBatchSetup& setup,
             PosterFile& poster) {
  // Tested before any decoding or drawing. The fetch applies the same test and asks for no picture
  // for such an id.
  if (!IsFileSafeId(content.itemId)) {
    poster.error = content.itemId.empty() ? Gbk("商品没有编号，海报无法命名", "the item has no id to name its poster")
                                          : Gbk("商品编号只能含字母、数字、- 和 _，不能作文件名：",
                                                "an item id may hold only letters, digits, - and _ to name a file: ") +
                                                GbkFromUtf8(content.itemId);
    return;
  }
  QImage image;
  // Without bytes the reason from the fetch stands; with bytes that cannot be decoded, the
  // decoder's reason replaces it. Either way the image stays null and the poster is still drawn,
  // with a placeholder.
  if (!picture.bytes.empty()) {
    std::string reason;
    image = DecodePicture(picture.bytes, &reason);
    if (image.isNull()) picture.reason = reason;
  }
  // Swapping with an empty string gives the buffer back at once; clear() would keep its capacity
  // until the whole chunk is done.
  std::string().swap(picture.bytes);  // the bytes are not needed any more
  // The drawing notes the placeholder; why it stands there is told first.
  if (image.isNull() && !picture.reason.empty()) {
    poster.notes.push_back(Gbk("商品图片未能使用：", "the item's picture was not used: ") + picture.reason);
  }
  DrawnPoster drawn = DrawPoster(setup.layout, content, image);
  poster.notes.insert(poster.notes.end(), drawn.notes.begin(), drawn.notes.end());
  if (drawn.image.isNull()) {
    poster.error = drawn.error.empty() ? Gbk("海报无法绘制", "the poster cannot be drawn") : drawn.error;
    return;
  }
  const char* const extension = setup.type == PosterFileType::Jpeg ? ".jpg" : ".png";
  const fs::path file = setup.folder / platform::Utf8Path(content.itemId + extension);
  poster.error = WriteImage(drawn.image, file, setup.type);
  // The file is set only after a successful write; the count of written posters relies on this.
  if (poster.error.empty()) poster.file = file;
}

}  // namespace

PosterBatchResult MakePosters(const std::vector<poster::PosterContent>& contents, const PosterBatchSetup& setup,
                              PageFetcher& fetcher, const std::function<void(int, int)>& progress,
                              const std::atomic<bool>* stop) {
  PosterBatchResult result;
  // Sized once, before any thread starts. Each worker then writes to its own element without a
  // lock, which holds only while the vector is not resized.
  result.posters.resize(contents.size());
  for (std::size_t i = 0; i < contents.size(); ++i) result.posters[i].itemId = contents[i].itemId;
  result.folderError = PrepareFolder(setup.folder);
  if (!result.folderError.empty()) {
    for (PosterFile& poster : result.posters) poster.error = result.folderError;
    return result;
  }
  const auto stopped = [stop] { return stop && stop->load(); };
  // Read on the caller's thread and set again by a MessageLanguageScope in the fetch and in each
  // worker, so that texts made there follow the caller's language.
  const MessageLanguage language = CurrentMessageLanguage();
  // As many posters at a time as pictures in flight, at most one a processor.
  const int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // hardware_concurrency() may return 0, hence the 1 above. A concurrency of 6 on 4 processors
  // gives 4 workers, 16 on 16 gives 8, and 0 gives 1.
  const int workers = std::clamp(std::min(fetcher.Concurrency(), processors), 1, kMostWorkers);

  // The pictures of one chunk, fetched while the chunk before is drawn.
  const auto fetchChunk = [&](std::size_t from) {
    const MessageLanguageScope scope(language);
    const std::size_t to = std::min(contents.size(), from + kChunk);
    std::vector<std::string> urls;
    urls.reserve(to - from);
    for (std::size_t i = from; i < to; ++i) {
      // A poster that is not made needs no picture.
      urls.push_back(IsFileSafeId(contents[i].itemId) ? contents[i].pictureUrl : std::string());
    }
    // The stopped case still returns one empty picture per content, because the workers index the
    // result by i - from.
    if (stopped()) return std::vector<poster::Picture>(urls.size());
    return poster::FetchPictures(urls, setup.pictures, fetcher, stop);
  };

  const int total = static_cast<int>(contents.size());
  int reported = 0;
  std::future<std::vector<poster::Picture>> next;
  if (!contents.empty()) next = std::async(std::launch::async, fetchChunk, 0);
  for (std::size_t from = 0; from < contents.size(); from += kChunk) {
    const std::size_t to = std::min(contents.size(), from + kChunk);
    std::vector<poster::Picture> pictures = next.get();
    // Started only after get() has returned, so the fetcher serves one chunk at a time. Two chunks
    // of pictures can exist together: the one being drawn and the one being fetched.
    if (to < contents.size()) next = std::async(std::launch::async, fetchChunk, to);

    std::atomic<std::size_t> taken{from};
    std::mutex mutex;
    std::condition_variable finished;
    std::size_t made = 0;
    const auto work = [&] {
      const MessageLanguageScope scope(language);
      // Each index is handed out once. With from 32 and to 64, a worker that draws 64 or more
      // leaves the loop; taken is made anew for the next chunk.
      for (std::size_t i = taken++; i < to; i = taken++) {
        if (stopped()) {
          result.posters[i].error = Gbk("已停止，这张海报没有生成", "stopped before this poster was made");
        } else {
          MakeOne(contents[i], pictures[i - from], setup, result.posters[i]);
        }
        {
          const std::lock_guard<std::mutex> lock(mutex);
          // Counted for stopped and failed posters as well; otherwise the caller's wait below
          // would never reach the end of the chunk.
          ++made;
        }
        finished.notify_one();
      }
    };
    std::vector<std::thread> pool;
    // A last chunk of 6 posters gets at most 6 threads, even with 8 workers allowed.
    const std::size_t threads = std::min<std::size_t>(static_cast<std::size_t>(workers), to - from);
    pool.reserve(threads);
    for (std::size_t k = 0; k < threads; ++k) pool.emplace_back(work);
    // Progress is told on the caller's thread, one poster at a time.
    for (std::size_t told = 0; told < to - from;) {
      std::size_t now = 0;
      {
        std::unique_lock<std::mutex> lock(mutex);
        finished.wait(lock, [&] { return made > told; });
        now = made;
      }
      // One wake-up may cover several posters: with told at 3 and now at 6, progress is called
      // three times. This happens outside the lock, so a slow callback does not hold up the
      // workers. reported runs on across chunks, while told starts again at 0.
      for (; told < now; ++told) {
        ++reported;
        if (progress) progress(reported, total);
      }
    }
    // The workers use this chunk's locals by reference, so they must have ended before the loop
    // body does.
    for (std::thread& thread : pool) thread.join();
  }
  for (const PosterFile& poster : result.posters) result.written += poster.file.empty() ? 0 : 1;
  return result;
}

}  // namespace quellix::render
