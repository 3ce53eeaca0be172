#pragma once
// The process in a decimal-comma locale, as the window's GTK start leaves it for a German user:
// printf-style calls then write "39,6850". The locale is made in the test's own folder with
// localedef, so nothing on the machine changes.
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace testing_support {

class GermanLocale {
  public:
    // Makes de_DE.UTF-8 in `folder` (once per folder) and switches the whole process to it.
    explicit GermanLocale(const std::filesystem::path& folder) {
        if (!std::filesystem::exists(folder / "de_DE.UTF-8")) {
            std::filesystem::create_directories(folder);
            // localedef exits non-zero for mere warnings: whether the locale loads is what counts.
            const std::string command =
                "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() + "' 2>&1";
            (void)std::system(command.c_str());
        }
        ::setenv("LOCPATH", folder.c_str(), 1);
        active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr &&
                  std::string(std::localeconv()->decimal_point) == ",";
    }
    ~GermanLocale() {
        std::setlocale(LC_ALL, "C");
        ::unsetenv("LOCPATH");
    }
    GermanLocale(const GermanLocale&) = delete;
    GermanLocale& operator=(const GermanLocale&) = delete;

    // Whether the decimal point is now a comma.
    bool active() const { return active_; }

  private:
    bool active_ = false;
};

}  // namespace testing_support
