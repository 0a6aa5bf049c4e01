// The chart as a reader sees it: the program writes the SVG, headless
// Chromium renders it to PNG, and the picture is checked for its curves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "output/svg_chart.h"
#include "process_runner.h"
#include "support/temp_folder.h"

#ifdef ENHSIM_HAVE_PNG
#include <png.h>
#endif

namespace {

namespace fs = std::filesystem;

// Holds the decoded screenshot as four bytes per pixel, in rows. It stays 0 by 0 and empty when
// the PNG is missing or cannot be decoded.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;
};

struct Colour {
  int r, g, b;
};

// Skips the leading character and reads the rest as hexadecimal. For example, "#a35200" gives 163,
// 82 and 0.
Colour parse_colour(const char* hex) {
  const long value = std::strtol(hex + 1, nullptr, 16);
  return {static_cast<int>(value >> 16 & 0xff), static_cast<int>(value >> 8 & 0xff),
          static_cast<int>(value & 0xff)};
}

// Distance is the sum of the three channel differences, and alpha is ignored. With the default
// tolerance of 24, a pixel 8 off in every channel still counts. The k + 3 bound keeps the loop
// from reading a partial pixel at the end.
std::size_t pixels_near(const Picture& p, Colour c, int tolerance = 24) {
  std::size_t count = 0;
  for (std::size_t k = 0; k + 3 < p.rgba.size(); k += 4) {
    const int distance =
        std::abs(p.rgba[k] - c.r) + std::abs(p.rgba[k + 1] - c.g) + std::abs(p.rgba[k + 2] - c.b);
    count += distance <= tolerance;
  }
  return count;
}

// A pixel counts only if some channel is below 235, so faint near-white edges count as background.
std::size_t pixels_not_white(const Picture& p) {
  std::size_t count = 0;
  for (std::size_t k = 0; k + 3 < p.rgba.size(); k += 4) {
    count += p.rgba[k] < 235 || p.rgba[k + 1] < 235 || p.rgba[k + 2] < 235;
  }
  return count;
}

class ChartInABrowser : public testing::Test {
 protected:
  void SetUp() override {
    std::string missing;
#ifndef ENHSIM_HAVE_PNG
    missing = "libpng was not found when the tests were configured";
#endif
    // An empty ENHSIM_CHROMIUM means the build found no browser.
    if (std::string(ENHSIM_CHROMIUM).empty()) missing = "Chromium is not installed";
    if (!missing.empty()) {
      // CI requires the browser check; elsewhere it is optional.
      if (std::getenv("ENHSIM_REQUIRE_BROWSER_TESTS") != nullptr) FAIL() << missing;
      GTEST_SKIP() << missing;
    }
    // dir_ is set only when the tools are present, so TearDown's emptiness check avoids removing
    // anything after a skip.
    dir_ = new_temp_folder("chart-" + std::string(testing::UnitTest::GetInstance()
                                                      ->current_test_info()
                                                      ->name()));
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Writes the chart of a one-line run and renders it at its own size.
  Picture render(std::vector<std::string> extra) {
    const fs::path svg = dir_ / "chart.svg";
    const fs::path png = dir_ / "chart.png";
    // The fixed seed and trial count make the chart the same on every run. extra adds the start,
    // target and any other flags.
    std::vector<std::string> run = {ENHSIM_BINARY, "--level=150",    "--nojak=2.5", "--event=0",
                                    "--seed=3",    "--trials=20000", "--plot",      svg.string()};
    run.insert(run.end(), extra.begin(), extra.end());
    const ProcessResult program = run_process(run, "");
    EXPECT_EQ(program.exit_status, 0) << program.err;
    // The window size sets the screenshot at 960 by 600, which the tests assert. The profile
    // folder lies inside dir_ and goes with it in TearDown.
    const ProcessResult browser = run_process(
        {ENHSIM_CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
         "--no-first-run", "--disable-background-networking", "--disable-component-update",
         "--disable-sync", "--hide-scrollbars", "--user-data-dir=" + (dir_ / "profile").string(),
         "--window-size=960,600", "--screenshot=" + png.string(), "file://" + svg.string()},
        "", {}, 60000);
    EXPECT_TRUE(fs::exists(png)) << browser.err;
    Picture picture;
#ifdef ENHSIM_HAVE_PNG
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // The format is set to RGBA after the header is read and before sizing the buffer, so
    // PNG_IMAGE_SIZE is width × height × 4. A failed finish clears the pixels, so every count
    // comes out zero. png_image_free runs on either path.
    if (png_image_begin_read_from_file(&image, png.string().c_str())) {
      image.format = PNG_FORMAT_RGBA;
      picture.width = static_cast<int>(image.width);
      picture.height = static_cast<int>(image.height);
      picture.rgba.resize(PNG_IMAGE_SIZE(image));
      if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
        picture.rgba.clear();
      }
    }
    png_image_free(&image);
#endif
    return picture;
  }

  fs::path dir_;
};

TEST_F(ChartInABrowser, ShowsTheCurveOfARun) {
  const std::vector<std::vector<std::string>> runs = {{"--start=12", "--target=17"},
                                                      {"--start=12", "--target=25"}};
  for (const auto& run : runs) {
    const Picture p = render(run);
    ASSERT_EQ(p.width, 960) << run[1];
    ASSERT_EQ(p.height, 600) << run[1];
    // Axes, grid, labels and the curve: a few percent of the picture.
    EXPECT_GT(pixels_not_white(p), 960u * 600 / 50) << run[1];
    EXPECT_GT(pixels_near(p, parse_colour(curve_colour(0))), 800u) << run[1];
    // A single run draws only the first curve colour, so the third colour must be nearly absent.
    EXPECT_LT(pixels_near(p, parse_colour(curve_colour(2))), 20u) << run[1] << ": one curve only";
  }
}

TEST_F(ChartInABrowser, ShowsOneColourPerEventWithCompare) {
  const Picture p = render({"--start=12", "--target=20", "--compare", "--budget=50"});
  ASSERT_EQ(p.width, 960);
  // With --compare, each of events 0 to 3 must show its own curve colour.
  for (int event = 0; event <= 3; ++event) {
    EXPECT_GT(pixels_near(p, parse_colour(curve_colour(event))), 40u) << "event " << event;
  }
  EXPECT_GT(pixels_near(p, parse_colour("#a35200")), 40u) << "the budget line";
}

}  // namespace
