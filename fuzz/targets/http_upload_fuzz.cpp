// The chunked upload's answers (`HttpUploadOnEvent`): a file of one of a few
// sizes is pushed, then the input is a sequence of host events, the
// acknowledgement replies (the last byte stored and the picture path) and
// raw posts' bodies, plain or deflated. The host's post and header calls are
// taken here (this executable's definitions win over the library's), so no
// request leaves the process and every piece can be checked.
//
// Checks: every piece is the file's bytes from the acknowledged offset, its
// header's range says so and its picture path is escaped; the acknowledged
// offset never passes the file size; the path handed over at the end is
// terminated inside its room; raw parts are readable to their length.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_host.h"
#include "platform/http/http_inflate.h"
#include "platform/http/http_upload.h"
#include "platform/http/sys_http.h"

namespace {

constexpr int32_t kSizes[] = {1, 999, 200000, 200001, 450017};
std::string gFiles[5];

struct Post {
  bool made = false;
  std::string body;
  std::string header;  // the last "actionlocation" value
};
Post gPost;

struct State {
  fuzzhost::Input* in = nullptr;
  HttpUpload* u = nullptr;
  int32_t size = 0;
  const std::string* file = nullptr;
  bool destroyed = false;
};
State gState;
HttpUpload* gUpload = nullptr;

[[noreturn]] void sBroken() { std::abort(); }

int32_t sField(const std::string& header, const char* name) {
  const size_t at = header.find(name);
  if (at == std::string::npos) sBroken();
  return static_cast<int32_t>(std::strtol(header.c_str() + at + std::strlen(name), nullptr, 10));
}

// The piece just posted is the file's bytes where its header's range says.
void sCheckPiece(const State& s) {
  if (!gPost.made || !s.file) return;
  gPost.made = false;
  const int32_t from = sField(gPost.header, "&range="), size = sField(gPost.header, "&fsize=");
  const size_t dash = gPost.header.find('-', gPost.header.find("&range="));
  const int32_t to = static_cast<int32_t>(std::strtol(gPost.header.c_str() + dash + 1, nullptr, 10));
  if (size != s.size || from < 0 || to - from + 1 != static_cast<int32_t>(gPost.body.size()) || to >= s.size ||
      s.file->compare(static_cast<size_t>(from), gPost.body.size(), gPost.body) != 0)
    sBroken();
  const size_t pic = gPost.header.find("&picpath=");
  for (size_t i = pic + 9; pic != std::string::npos && i < gPost.header.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(gPost.header[i]);
    if (c <= 0x20 || c >= 0x7F || c == '&' || c == '=' || c == '?' || c == '#' || c == '+') sBroken();
  }
}

void sNotify(void* user, int event, int value, intptr_t data) {
  State& s = *static_cast<State*>(user);
  if (event == 3 && s.file) {
    if (value != s.size || data < 0 || data > s.size) sBroken();
  } else if (event == 3 && data) {
    volatile unsigned char sum = 0;  // a raw part, read to its length
    for (int i = 0; i < value; ++i) sum += reinterpret_cast<const unsigned char*>(data)[i];
    if (value > HTTP_INFLATE_PART + 1) sBroken();
  }
  if (event == 4 && s.file && data && strnlen(reinterpret_cast<const char*>(data), 100) >= 100) sBroken();
  if (event == 4 || event == 5) s.file = nullptr;
  if (s.in->take() == 0xEE) {
    HttpUpload_Destroy(s.u);
    gUpload = nullptr;
    s.destroyed = true;
  }
}

}  // namespace

extern "C" int sys_httppost(sys_http*, const char*, const char*, const void* body, int32_t len) {
  gPost.made = true;
  gPost.body.assign(static_cast<const char*>(body), body && len > 0 ? static_cast<size_t>(len) : 0);
  return 1;
}

extern "C" int sys_httpaddheader(sys_http*, const char* name, const char* value) {
  if (name && value && std::strcmp(name, "actionlocation") == 0) gPost.header = value;
  return 1;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzhost::host();
  for (int i = 0; i < 5; ++i) {
    for (int32_t k = 0; k < kSizes[i]; ++k) gFiles[i].push_back(static_cast<char>((k * 7 + k / 251) & 0xFF));
    const std::string path = "fs1:/up/pic" + std::to_string(i) + ".jpg";
    fuzzhost::putFile(path, gFiles[i].data(), gFiles[i].size());
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzhost::Input in{data, size};
  State& s = gState;
  s = State{};
  s.in = &in;
  gPost = Post{};
  if (!gUpload) gUpload = HttpUpload_Create();
  if (!(s.u = gUpload)) return 0;
  HttpUpload_Cancel(s.u);
  HttpUpload_SetUrl(s.u, "http://127.0.0.1:1/up", "application/octet-stream");
  HttpUpload_Notify(s.u, sNotify, &s);
  const uint8_t mode = in.take();
  std::string reply;
  if (mode & 1) {  // raw post, its reply plain or deflated
    HttpUpload_Data(s.u, "http://127.0.0.1:1/raw", "text/plain", "q", 1);
  } else {
    const int k = (mode >> 1) % 5;
    s.size = kSizes[k];
    s.file = &gFiles[k];
    if (mode & 0x40) HttpUpload_AddHeader(s.u, "actionlocation", "http://x/a b?&c");
    HttpUpload_PushFile(s.u, ("fs1:/up/pic" + std::to_string(k) + ".jpg").c_str());
    sCheckPiece(s);
  }
  for (int step = 0; step < 200 && in.size > 0 && !s.destroyed; ++step) {
    const uint8_t op = in.take();
    switch (op % 7) {
      case 3: {  // a reply: the last byte stored, then a length byte and a path
        const size_t n = std::min<size_t>(in.size, op / 7);
        reply.assign(reinterpret_cast<const char*>(in.data), n);
        in.data += n;
        in.size -= n;
        if (s.file && (op & 0x80) && reply.size() >= 4) {  // an offset at or near a piece's end
          const uint32_t last = std::min<uint32_t>(static_cast<uint32_t>(s.size), 200000u * (1 + reply[0] % 3)) - 1;
          std::memcpy(reply.data(), &last, 4);
        }
        HttpUploadOnEvent(s.u, 3, static_cast<int>(reply.size()), reinterpret_cast<intptr_t>(reply.data()));
        break;
      }
      case 5:
        HttpUploadOnEvent(s.u, 5, in.take(), 600 + in.take() % 110);
        break;
      default:
        HttpUploadOnEvent(s.u, op % 7, 200, 0);
        break;
    }
    if (!s.destroyed) sCheckPiece(s);
  }
  if (!s.destroyed) HttpUpload_Notify(s.u, nullptr, nullptr);
  return 0;
}
