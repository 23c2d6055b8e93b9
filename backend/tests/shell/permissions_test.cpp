#include "shell/permissions.h"

#include <string_view>

#include <gtest/gtest.h>

namespace tsl::shell {
namespace {

struct CameraCase {
  std::string_view url;
  bool video;
  bool audio;
  bool granted;
};

const CameraCase kCameraCases[] = {
    {"tessaline://localhost/index.html", true, false, true},
    {"TESSALINE://localhost/index.html#pair", true, false, true},
    // The microphone is never granted, neither alone nor beside the camera.
    {"tessaline://localhost/index.html", true, true, false},
    {"tessaline://localhost/index.html", false, true, false},
    {"tessaline://localhost/index.html", false, false, false},
    // Any other page: the asset host over http, another host, a look-alike, nothing loaded yet.
    {"http://tessaline.localhost/index.html", true, false, false},
    {"tessaline://localhost.example/index.html", true, false, false},
    {"tessaline://localhostx/index.html", true, false, false},
    {"https://example.com/tessaline://localhost/", true, false, false},
    {"about:blank", true, false, false},
    {"", true, false, false},
};

TEST(Permissions, GrantTheCameraAloneAndOnlyToTheApplicationsPage) {
  for (const CameraCase& c : kCameraCases) {
    EXPECT_EQ(may_use_camera(c.url, c.video, c.audio), c.granted) << c.url << " video " << c.video << " audio " << c.audio;
  }
}

struct ClipboardCase {
  std::string_view url;
  bool granted;
};

const ClipboardCase kClipboardCases[] = {
    {"tessaline://localhost/index.html", true},
    {"Tessaline://localhost/index.html#notes", true},
    {"http://tessaline.localhost/index.html", false},
    {"tessaline://localhost.example/index.html", false},
    {"https://example.com/tessaline://localhost/", false},
    {"about:blank", false},
    {"", false},
};

TEST(Permissions, GrantTheClipboardsReadOnlyToTheApplicationsPage) {
  for (const ClipboardCase& c : kClipboardCases) EXPECT_EQ(may_read_clipboard(c.url), c.granted) << c.url;
}

}  // namespace
}  // namespace tsl::shell
