/*
 * Sets up process-wide state in steps that have a fixed place around the creation of QApplication:
 * the browser environment before it, style and translations after it. Options are then read in
 * layers, settings file first and command line last. The fetch context bundles the HTTP client
 * with the flags that stop it.
 */
#include "gui/common/Startup.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QStyleFactory>
#include <QTranslator>

#include <curl/curl.h>

#include <cstdlib>
#include <mutex>
#include <string_view>

#include "core/fetch/HttpFetcher.h"
#include "core/fetch/NetworkSettings.h"
#include "core/platform/Process.h"
#include "core/text/ProfileFile.h"

namespace quellix {

void PrepareBrowserEnvironment() {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (!platform::RunningAsRoot()) return;
  constexpr std::string_view kNoSandbox = "--no-sandbox";
  const char* current = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
  std::string flags = current != nullptr ? current : "";
  // Flags already set from outside are kept: "--disable-gpu" becomes "--disable-gpu --no-sandbox",
  // and a value that has the switch is left alone.
  if (flags.find(kNoSandbox) != std::string::npos) return;
  if (!flags.empty()) flags += ' ';
  flags += kNoSandbox;
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", QByteArray::fromStdString(flags));
}

void ApplyProgramLook() {
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QFont font(QStringLiteral("Noto Sans CJK SC"), 9);
  // The first family the system has: Linux's CJK fonts, then Windows's own.
  font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                    QStringLiteral("Microsoft YaHei"), QStringLiteral("Sans")});
  QApplication::setFont(font);
}

bool InstallQtTranslations() {
  // The program's own texts are Chinese whatever the system's locale, and so
  // are the dates, calendars and numbers Qt writes for it.
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China));
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // The application owns the translator, which must live as long as it is installed; a failed load
  // deletes it at once.
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  return true;
}

bool ReadStartupOptions(const AppPaths& paths, std::vector<std::string> args, StartupOptions* options,
                        std::string* error) {
  ProfileFile profile(paths.configFile);
  profile.Load();
  return ReadStartupOptions(paths, profile, std::move(args), options, error);
}

bool ReadStartupOptions(const AppPaths& paths, const ProfileFile& settings, std::vector<std::string> args,
                        StartupOptions* options, std::string* error) {
  options->paths = paths;
  // The file's hosts are loaded before the arguments are applied, so the command line wins. On a
  // bad argument the options stay filled as far as they got.
  options->hosts.Load(settings);
  options->network = LoadNetworkOptions(settings);
  return TakeHostArguments(args, options->hosts, error);
}

void InitialiseNetwork() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::shared_ptr<FetchContext> MakeFetchContext(const HttpFetcherOptions& options) {
  InitialiseNetwork();
  auto context = std::make_shared<FetchContext>();
  // The context is allocated first because the fetcher is built on its flags; declared after them,
  // the fetcher is also destroyed before them.
  context->fetcher = std::make_unique<HttpFetcher>(context->flags, options);
  return context;
}

}  // namespace quellix
