// The reports of record_cameras: status, metrics, log, notifications and diagnoses.

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "recorder_service.h"
#include "reserved_port.h"

namespace kel::tavren::tests {
namespace {

using Json = nlohmann::json;

constexpr const char *unreachable = "rtsp://joe:open%20sesame@127.0.0.1:1/x?password=open%20sesame";

// A camera that is recorded and one that is away.
class RecordCamerasReports : public testing::Test {
protected:
  RecordCamerasReports() {
    configuration_.write(group("front", camera_.uri, configuration_.file("front.mkv")) +
                         group("gone \"1\"", unreachable, configuration_.file("gone.mkv")));
  }

  const Camera camera_;
  const Configuration configuration_{""};
};

// Returns a camera in a status file; an empty object if it is not there yet.
Json camera_in(const std::string &file, const std::string &name) {
  if (!std::filesystem::exists(file)) return Json::object();
  const Json status = Json::parse(text_of(file));
  for (const Json &camera : status.at("cameras"))
    if (camera.at("name") == name) return camera;
  return Json::object();
}

TEST_F(RecordCamerasReports, WritesTheStatusOfEachCamera) {
  const std::string status = configuration_.file("status.json");
  Child_Process service(service_command(configuration_, {"--status", status}));
  ASSERT_TRUE(service.writes("trying again"));
  ASSERT_TRUE(eventually([&] { return camera_in(status, "front").value("frames", 0) > 50; }));
  const Json front = camera_in(status, "front");
  EXPECT_EQ(front.at("state"), "recording");
  EXPECT_EQ(front.at("file"), configuration_.file("front.mkv"));
  EXPECT_GT(front.at("bytes"), 1000);
  EXPECT_GT(front.at("seconds"), 0.5);
  EXPECT_EQ(front.at("gaps"), 0);
  EXPECT_EQ(front.at("last_gap"), nullptr);
  EXPECT_EQ(front.at("code"), nullptr);
  EXPECT_EQ(front.at("queues").size(), 2U);
  EXPECT_EQ(front.at("queues").at(0).at("stream"), "video H264");
  const Json gone = camera_in(status, "gone \"1\"");
  EXPECT_EQ(gone.at("state"), "away");
  EXPECT_EQ(gone.at("code"), "gst-resource-error-quark 7");
  EXPECT_EQ(gone.at("file"), nullptr);
  EXPECT_EQ(end(service).status, 0);
  EXPECT_EQ(camera_in(status, "front").at("state"), "ended");
}

TEST_F(RecordCamerasReports, StatesTheLastGapAndItsCause) {
  const Reserved_Port port;
  const Camera camera({"--port", port.number(), "--misbehave", "gone:1@1"});
  configuration_.write(group("front", camera.uri, configuration_.file("front.mkv")));
  const std::string status = configuration_.file("status.json");
  Child_Process service(service_command(configuration_, {"--status", status}));
  ASSERT_TRUE(eventually([&] { return camera_in(status, "front").value("gaps", 0) == 1; }));
  const Json gap = camera_in(status, "front").at("last_gap");
  EXPECT_LT(gap.at("from"), gap.at("to"));
  EXPECT_NE(gap.at("cause"), "");
  EXPECT_EQ(end(service).status, 0);
}

std::string get(const std::string &url) {
  const std::string script =
      "import sys, urllib.request as r; a = r.urlopen(sys.argv[1], timeout=20); "
      "print(a.status, a.headers['Content-Type']); print(a.read().decode(), end='')";
  const Outcome outcome = run({"python3", "-c", script, url});
  return outcome.status == 0 ? outcome.out : outcome.err;
}

TEST_F(RecordCamerasReports, ServesMetrics) {
  Child_Process service(service_command(configuration_, {"--metrics", "0"}));
  const std::string line = service.first_line();
  const std::string url = line.substr(line.find("http://"));
  EXPECT_NE(url.find("http://127.0.0.1:"), std::string::npos);
  ASSERT_TRUE(service.writes("trying again"));
  ASSERT_TRUE(eventually([&] {
    return get(url).find("tavren_camera_state{camera=\"front\",state=\"recording\"} 1\n") !=
           std::string::npos;
  }));
  const std::string metrics = get(url);
  EXPECT_EQ(metrics.find("200 text/plain; version=0.0.4; charset=utf-8\n"), 0U);
  for (const char *const text :
       {"# TYPE tavren_camera_recorded_frames_total counter\n",
        "tavren_camera_state{camera=\"gone \\\"1\\\"\",state=\"away\"} 1\n",
        "tavren_camera_queue_bytes{camera=\"front\",stream=\"video H264\"} ",
        "tavren_camera_gaps_total{camera=\"front\"} 0\n"})
    EXPECT_NE(metrics.find(text), std::string::npos) << text << metrics;
  EXPECT_NE(get(url.substr(0, url.rfind('/'))).find("404"), std::string::npos);
  const Outcome second =
      run(service_command(configuration_, {"--metrics", url.substr(17, url.rfind('/') - 17)}));
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.err.find("Address already in use"), std::string::npos) << second.err;
  EXPECT_EQ(end(service).status, 0);
}

TEST_F(RecordCamerasReports, LogsAJsonObjectInEachLine) {
  Child_Process service(service_command(configuration_, {"--log", "json"}));
  ASSERT_TRUE(service.writes("trying again"));
  ASSERT_TRUE(service.writes("MP4A-LATM"));
  const Outcome outcome = end(service);
  EXPECT_EQ(outcome.err, "");
  std::set<Json> cameras;
  std::istringstream lines(outcome.out);
  for (std::string line; std::getline(lines, line);) {
    const Json event = Json::parse(line);
    EXPECT_EQ(event.size(), 4U) << line;
    EXPECT_EQ(event.at("time").get<std::string>().size(), 24U) << line;
    cameras.insert(event.at("camera"));
    const bool is_failure =
        event.at("text").get<std::string>().find("trying again") != std::string::npos;
    EXPECT_EQ(event.at("code"), is_failure ? Json("gst-resource-error-quark 7") : Json()) << line;
  }
  EXPECT_EQ(cameras, (std::set<Json>{"front", "gone \"1\""}));
}

// The socket of a service manager.
class Notify_Socket {
public:
  explicit Notify_Socket(std::string path) : path_(std::move(path)) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    path_.copy(address.sun_path, sizeof address.sun_path - 1);
    const timeval timeout = {30, 0};
    setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (bind(socket_, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
      throw std::runtime_error("cannot bind " + path_);
  }
  ~Notify_Socket() { close(socket_); }
  Notify_Socket(const Notify_Socket &) = delete;
  Notify_Socket &operator=(const Notify_Socket &) = delete;

  // Waits for a notification that contains a text. Returns false after a timeout.
  bool receives(const std::string &text) const {
    for (;;) {
      char notification[1024];
      const ssize_t size = recv(socket_, notification, sizeof notification, 0);
      if (size < 0) return false;
      if (std::string(notification, static_cast<std::size_t>(size)).find(text) != std::string::npos)
        return true;
    }
  }

private:
  std::string path_;
  int socket_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
};

TEST_F(RecordCamerasReports, NotifiesTheServiceManager) {
  const std::string path = configuration_.file("notify");
  const Notify_Socket manager(path);
  Child_Process service(service_command(configuration_),
                        {{"NOTIFY_SOCKET", path}, {"WATCHDOG_USEC", "300000"}});
  EXPECT_TRUE(manager.receives("READY=1"));
  EXPECT_TRUE(manager.receives("WATCHDOG=1"));
  EXPECT_TRUE(manager.receives("STATUS=2 cameras: 1 recording, 1 away"));
  service.send_signal(SIGHUP);
  EXPECT_TRUE(manager.receives("RELOADING=1\nMONOTONIC_USEC="));
  EXPECT_TRUE(manager.receives("READY=1"));
  service.send_signal(SIGTERM);
  EXPECT_TRUE(manager.receives("STOPPING=1"));
  EXPECT_EQ(service.wait().status, 0);
}

TEST_F(RecordCamerasReports, DiagnosesEachFailedAttemptWithoutThePassword) {
  const std::filesystem::path folder = configuration_.file("diagnoses");
  std::filesystem::create_directories(folder / "kept");
  Child_Process service(service_command(
      configuration_, {"--diagnose", folder.string(), "--diagnose-limit", "2", "--log", "json"}));
  std::set<std::string> seen;
  ASSERT_TRUE(eventually([&] {
    for (const auto &entry : std::filesystem::directory_iterator(folder))
      seen.insert(entry.path().filename());
    return seen.size() >= 5;
  }));
  const Outcome outcome = end(service);
  EXPECT_EQ(outcome.out.find("open sesame"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(folder / "kept"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 3);
  for (const auto &entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename() == "kept") continue;
    EXPECT_EQ(entry.path().filename().string().rfind("gone__1_-20", 0), 0U) << entry.path();
    const std::string path = entry.path().string();
    EXPECT_NE(text_of(path + "/failure.txt").find("code: gst-resource-error-quark 7\n"),
              std::string::npos);
    EXPECT_NE(text_of(path + "/failure.txt").find("Connection refused"), std::string::npos);
    EXPECT_NE(text_of(path + "/messages.txt").find(" error from "), std::string::npos);
    EXPECT_NE(text_of(path + "/graph.dot").find("GstRTSPSrc"), std::string::npos);
    EXPECT_NE(text_of(path + "/plugins.txt").find("rtsp "), std::string::npos);
    for (const char *const file : {"failure", "messages", "queues", "caps", "plugins"})
      EXPECT_EQ(text_of(path + '/' + file + ".txt").find("sesame"), std::string::npos) << file;
  }
}

TEST_F(RecordCamerasReports, DiagnosesTheStreamsAndQueuesOfALostCamera) {
  const Reserved_Port port;
  const Camera camera({"--port", port.number(), "--misbehave", "gone:1@1"});
  configuration_.write(group("front", camera.uri, configuration_.file("front.mkv")));
  const std::filesystem::path folder = configuration_.file("diagnoses");
  Child_Process service(service_command(configuration_, {"--diagnose", folder.string()}));
  ASSERT_TRUE(service.writes("wrote a diagnosis to "));
  EXPECT_EQ(end(service).status, 0);
  const std::string path = std::filesystem::directory_iterator(folder)->path().string();
  EXPECT_NE(text_of(path + "/caps.txt").find("video/x-h264"), std::string::npos);
  EXPECT_NE(text_of(path + "/queues.txt").find("queue_0"), std::string::npos);
}

TEST_F(RecordCamerasReports, RefusesPlacesThatCannotBeWritten) {
  const Outcome status = run(service_command(configuration_, {"--status", "/nowhere/status.json"}));
  EXPECT_EQ(status.status, 1);
  EXPECT_NE(status.err.find("cannot write the status: "), std::string::npos) << status.err;
  const Outcome diagnoses = run(service_command(configuration_, {"--diagnose", "/dev/null/here"}));
  EXPECT_EQ(diagnoses.status, 1);
  EXPECT_NE(diagnoses.err.find("cannot write diagnoses into /dev/null/here: "), std::string::npos)
      << diagnoses.err;
  EXPECT_EQ(run(service_command(configuration_, {"--log", "xml"})).status, 1);
  EXPECT_EQ(run(service_command(configuration_, {"--metrics", "70000"})).status, 1);
  EXPECT_EQ(run(service_command(configuration_, {"--diagnose-limit", "0"})).status, 1);
}

}  // namespace
}  // namespace kel::tavren::tests
