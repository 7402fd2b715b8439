// Posters with their pictures in the cache: decode the item's 800×800 JPEG,
// draw the tall layout and encode the poster as PNG, on one core.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <string>

#include "core/poster/PosterLayout.h"
#include "render/PosterRenderer.h"
#include "render/RenderApplication.h"

namespace {

using quellix::poster::PosterContent;

// A photo-like picture: gradients and shapes, JPEG at quality 90 as an
// image host serves it.
std::string JpegPicture() {
  // The pixels of a new QImage are undefined until they are drawn; the gradient fill below covers
  // the whole rectangle.
  QImage picture(800, 800, QImage::Format_RGB32);
  QPainter painter(&picture);
  QLinearGradient sky(0, 0, 800, 800);
  sky.setColorAt(0, QColor(250, 214, 165));
  sky.setColorAt(1, QColor(120, 170, 220));
  painter.fillRect(picture.rect(), sky);
  painter.setRenderHint(QPainter::Antialiasing, true);
  // The products and remainders scatter the shapes without a random source, so each run draws the
  // same picture: i = 9 gives hue 333, centre (73, 477) and radii 39 and 29.
  for (int i = 0; i < 40; ++i) {
    painter.setBrush(QColor::fromHsv((i * 37) % 360, 160, 220));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint((i * 97) % 800, (i * 53) % 800), 30 + i % 50, 20 + i % 70);
  }
  // The drawing has to be finished before the image is saved.
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "JPEG", 90);
  return bytes.toStdString();
}

// The amounts agree with one another: 139.00 less the coupon of 30 is 109.00. No picture is set
// here, as DrawPoster takes the decoded one as a separate argument.
PosterContent Content() {
  PosterContent c;
  c.itemId = "652332245510";
  c.title = "南极人纯棉四件套 全棉床单被套 1.8m床上用品 简约北欧风 春夏季被罩 宿舍单人三件套";
  c.price = "139.00";
  c.finalPrice = "109.00";
  c.couponAmount = "30";
  c.couponText = "满139元减30元";
  c.link = "https://uland.taobao.com/coupon/edetail?e=AbCdEf0123456789&pid=mm_1_2_3";
  c.tpwd = "￥AbCd1234XyZ￥";
  return c;
}

void BM_TallPosterFromCachedJpeg(benchmark::State& state) {
  // Made once before the loop, so that producing the JPEG is not timed.
  const std::string jpeg = JpegPicture();
  const PosterContent content = Content();
  const auto& tall = quellix::poster::BuiltInLayouts().front();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string reason;
    const QImage picture = quellix::render::DecodePicture(jpeg, &reason);
    const auto drawn = quellix::render::DrawPoster(tall, content, picture);
    const QByteArray png = quellix::render::EncodePng(drawn.image);
    bytes = static_cast<std::size_t>(png.size());
    // Marks the result as used, so that the encoding cannot be optimised away.
    benchmark::DoNotOptimize(png.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_TallPosterFromCachedJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

// The three steps apart, to see where the time goes.
void BM_Step(benchmark::State& state) {
  const std::string jpeg = JpegPicture();
  const PosterContent content = Content();
  const auto& tall = quellix::poster::BuiltInLayouts().front();
  std::string reason;
  // Decoded and drawn once whichever step is chosen: drawing then finds its picture ready and
  // encoding its poster, and only the chosen step runs inside the loop.
  const QImage picture = quellix::render::DecodePicture(jpeg, &reason);
  const QImage poster = quellix::render::DrawPoster(tall, content, picture).image;
  for (auto _ : state) {
    if (state.range(0) == 0) {
      benchmark::DoNotOptimize(quellix::render::DecodePicture(jpeg, &reason));
    } else if (state.range(0) == 1) {
      benchmark::DoNotOptimize(quellix::render::DrawPoster(tall, content, picture));
    } else {
      benchmark::DoNotOptimize(quellix::render::EncodePng(poster));
    }
  }
  state.SetLabel(state.range(0) == 0 ? "decode JPEG" : state.range(0) == 1 ? "draw tall" : "encode PNG");
}
BENCHMARK(BM_Step)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Nothing is fetched here, so main needs no curl setup, only the application object before the
  // first picture is made.
  const quellix::render::RenderApplication app;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
