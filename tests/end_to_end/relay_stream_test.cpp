// Runs the program relay_stream as users do, between a camera and viewers.

#include <csignal>
#include <memory>
#include <ostream>
#include <regex>

#include <gst/gst.h>
#include <gtest/gtest.h>
#include <tavren/capture/media_helper.h>

#include "child_process.h"
#include "relay.h"
#include "simulated_camera.h"
#include "viewer.h"

namespace kel::tavren::tests {

namespace {

using capture::Media_Helper;

// Discovers again if only one stream is found: the discoverer may finish before it knows the second
// of two streams that begin at almost the same time.
std::unique_ptr<capture::Media_Info> discovered(const std::string &uri) {
  std::unique_ptr<capture::Media_Info> info;
  for (int i = 0; i < 3; ++i) {
    info = Media_Helper::get_media_info(uri, 20 * GST_SECOND);
    if (info->video_caps.empty() == info->audio_caps.empty()) break;
  }
  return info;
}

void expect_streams(const std::string &uri, capture::MediaType video, capture::MediaType audio) {
  const auto info = discovered(uri);
  ASSERT_EQ(info->video_caps.size(), 1U);
  ASSERT_EQ(info->audio_caps.size(), 1U);
  EXPECT_EQ(Media_Helper::get_media_type(info->video_caps[0].get()), video);
  EXPECT_EQ(Media_Helper::get_media_type(info->audio_caps[0].get()), audio);
  EXPECT_EQ(Media_Helper::get_resolution_from_caps(info->video_caps[0].get()),
            std::make_pair(320ULL, 240ULL));
}

struct Kinds {
  std::string video;
  std::string audio;
  std::string lines;
  capture::MediaType video_type;
  capture::MediaType audio_type;
};

void PrintTo(const Kinds &kinds, std::ostream *out) {
  *out << kinds.video << ", " << kinds.audio;
}

class RelayedFormats : public testing::TestWithParam<Kinds> {};

TEST_P(RelayedFormats, ReachTheViewerUnchanged) {
  const Kinds &kinds = GetParam();
  const Camera camera({"--video", kinds.video, "--audio", kinds.audio});
  Relay relay(camera.uri);
  ASSERT_TRUE(std::regex_match(relay.uri, std::regex("rtsp://127\\.0\\.0\\.1:[0-9]+/relay")))
      << relay.uri;
  expect_streams(relay.uri, kinds.video_type, kinds.audio_type);
  const std::string output = relay.output_after(SIGTERM);
  EXPECT_EQ(output, relay.uri + "\n" + kinds.lines);
}

INSTANTIATE_TEST_SUITE_P(All, RelayedFormats,
                         testing::Values(Kinds{"h264", "aac",
                                               "RTP video H264: rtph264depay -> rtph264pay\n"
                                               "RTP audio MP4A-LATM: rtpmp4adepay -> rtpmp4apay\n",
                                               capture::H264, capture::MPEG_AUDIO},
                                         Kinds{"jpeg", "mulaw",
                                               "RTP video JPEG: rtpjpegdepay -> rtpjpegpay\n"
                                               "RTP audio PCMU: rtppcmudepay -> rtppcmupay\n",
                                               capture::JPEG, capture::MULAW},
                                         Kinds{"mpeg4", "mulaw",
                                               "RTP video MP4V-ES: rtpmp4vdepay -> rtpmp4vpay\n"
                                               "RTP audio PCMU: rtppcmudepay -> rtppcmupay\n",
                                               capture::MPEG_VIDEO, capture::MULAW}),
                         [](const auto &kinds) { return kinds.param.video; });

TEST(RelayStream, SkipsMetadataAndReportsIt) {
  const Camera camera({"--metadata"});
  Relay relay(camera.uri);
  expect_streams(relay.uri, capture::H264, capture::MPEG_AUDIO);
  const std::string output = relay.output_after(SIGINT);
  EXPECT_EQ(output, relay.uri + "\n"
                                "RTP video H264: rtph264depay -> rtph264pay\n"
                                "RTP audio MP4A-LATM: rtpmp4adepay -> rtpmp4apay\n"
                                "RTP_METADATA application VND.ONVIF.METADATA: not relayed, "
                                "metadata is not media\n");
}

TEST(RelayStream, RelaysFormatsThatTheRegistryHasElementsFor) {
  const Camera camera({"--video", "vp8", "--audio", "opus"});
  Relay relay(camera.uri);
  EXPECT_TRUE(Viewer(relay.uri, "video").sees(50));
  EXPECT_TRUE(Viewer(relay.uri, "audio", "udp").sees(50));
  const std::string output = relay.output_after(SIGTERM);
  EXPECT_EQ(output, relay.uri + "\n"
                                "RTP video VP8: rtpvp8depay -> rtpvp8pay\n"
                                "RTP audio OPUS: rtpopusdepay -> rtpopuspay\n");
}

TEST(RelayStream, SkipsFormatsWithoutElements) {
  const Camera camera({"--video", "vp8", "--audio", "mulaw"});
  Relay relay(camera.uri, {"--duration", "1"}, {{"GST_PLUGIN_FEATURE_RANK", "rtpvp8pay:NONE"}});
  const Outcome outcome = relay.wait();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.out, relay.uri + "\n"
                                     "RTP video VP8: not relayed, Failed to select proxy elements: "
                                     "Unsupported caps.\n"
                                     "RTP audio PCMU: rtppcmudepay -> rtppcmupay\n");
}

// A stream that the first viewer did not select must still be available to the next one.
TEST(RelayStream, ServesConcurrentAndConsecutiveViewers) {
  const Camera camera;
  Relay relay(camera.uri);
  ASSERT_NE(relay.uri, "");
  {
    const Viewer first(relay.uri, "video");
    ASSERT_TRUE(first.sees(50));
    const Viewer second(relay.uri, "audio");
    EXPECT_TRUE(second.sees(20));
    EXPECT_TRUE(first.sees(50));
  }
  const Viewer later(relay.uri, "audio");
  EXPECT_TRUE(later.sees(20));
  relay.output_after(SIGTERM);
  EXPECT_TRUE(later.sees_end());
}

TEST(RelayStream, EndsWhenTheCameraDisconnects) {
  const Camera camera;
  Relay relay(camera.uri);
  const Viewer viewer(relay.uri, "video");
  ASSERT_TRUE(viewer.sees(20));
  camera.send_signal(SIGKILL);
  const Outcome outcome = relay.wait();
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(std::regex_match(
      outcome.err, std::regex("relay_stream: error " + std::string(camera_ended) + '\n')))
      << outcome.err;
  EXPECT_TRUE(viewer.sees_end());
}

TEST(RelayStream, EndsWhenTheCameraGoesSilent) {
  const Camera camera({"--misbehave", "silent@1"});
  Relay relay(camera.uri);
  ASSERT_NE(relay.uri, "");
  const Outcome outcome = relay.wait();
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err,
            "relay_stream: error gst-resource-error-quark 9: the camera has gone silent\n");
}

class RelayStreamSignals : public testing::TestWithParam<int> {};

TEST_P(RelayStreamSignals, EndTheRelayWithoutAnError) {
  const Camera camera;
  Relay relay(camera.uri);
  ASSERT_NE(relay.uri, "");
  relay.output_after(GetParam());
}

INSTANTIATE_TEST_SUITE_P(All, RelayStreamSignals, testing::Values(SIGINT, SIGTERM, SIGHUP));

TEST(RelayStream, EndsAfterItsDuration) {
  const Camera camera;
  const gint64 start = g_get_monotonic_time();
  const Outcome outcome = run(Relay::command(camera.uri, {"--duration", "2"}));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_GE(g_get_monotonic_time() - start, 2 * G_USEC_PER_SEC - G_USEC_PER_SEC / 2);
}

void expect_refusal(const std::vector<std::string> &command, const std::string &text) {
  const Outcome outcome = run(command);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "relay_stream: error " + text + "\n");
}

TEST(RelayStream, RefusesACameraWithNothingToRelay) {
  const Camera camera({"--video", "none", "--audio", "none", "--metadata"});
  expect_refusal(Relay::command(camera.uri, {}),
                 "gst-resource-error-quark 3: none of the camera's streams can be relayed");
}

TEST(RelayStream, RefusesAnUnreachableCamera) {
  Camera camera;
  const std::string uri = camera.uri;
  camera.send_signal(SIGTERM);
  camera.wait();
  expect_refusal(Relay::command(uri, {}),
                 "gst-resource-error-quark 7: cannot connect to the camera: Could not connect to "
                 "127.0.0.1: Connection refused");
}

TEST(RelayStream, RefusesAPortInUse) {
  const Camera camera;
  const std::string port = port_of(camera.uri);
  const Outcome outcome = run(Relay::command(camera.uri, {"--port", port}));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err.rfind(
                "relay_stream: error gst-resource-error-quark 7: cannot listen on 127.0.0.1 port " +
                    port + ": ",
                0),
            0U)
      << outcome.err;
}

TEST(RelayStream, RefusesInvalidOptions) {
  expect_refusal({RELAY_STREAM}, "--uri is missing");
  expect_refusal(Relay::command("rtsp://127.0.0.1/", {"--port", "65536"}),
                 "--port takes 0 to 65535");
  expect_refusal(Relay::command("rtsp://127.0.0.1/", {"--duration", "-1"}),
                 "--duration must not be negative");
  expect_refusal(Relay::command("rtsp://127.0.0.1/", {"--retry", "-1"}),
                 "--retry must not be negative");
  expect_refusal(Relay::command("rtsp://127.0.0.1/", {"--transport", "pigeon"}),
                 "--transport takes auto, tcp or udp, not \"pigeon\"");
}

TEST(RelayStream, ConcealsThePassword) {
  const Outcome refused = run(Relay::command("rtsp://user:secret@127.0.0.1:1/camera", {}));
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err.find("secret"), std::string::npos) << refused.err;
  const Outcome misspelt = run(Relay::command("http://user:secret@127.0.0.1/", {}));
  EXPECT_EQ(misspelt.status, 1);
  EXPECT_EQ(misspelt.err.find("secret"), std::string::npos) << misspelt.err;
}

}  // namespace

}  // namespace kel::tavren::tests
