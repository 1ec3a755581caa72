// Design files the runner writes beside a document, through the host: the
// bytes made by the editor's codec, written by `write_base64`, which answers
// with the path it wrote.
#include "document/vexa_file/vexa_file.h"
#include "editor/script/script.h"
#include "editor/shell/shell.h"
#include "host/host.h"

namespace vexa::script {

namespace {

class HostDesignFiles final : public DesignFiles {
 public:
  HostDesignFiles(Dispatcher& commands, DocumentCodec& codec)
      : commands_(commands), codec_(codec) {}

  bool exists(const std::string& path) override {
    // file_mtime answers null when there is no file.
    Reply reply = commands_.invoke("file_mtime", Value::object({{"path", path}}));
    return reply.ok() && reply.result().isNumber();
  }

  Result<std::string> write(const Value& document, const Libraries& libraries,
                            const std::string& path) override {
    auto encoded = codec_.save(document, &libraries, path, SaveKind::Save);
    if (!encoded) return fail(encoded.error());
    Reply reply = commands_.invoke(
        "write_base64",
        Value::object({{"path", path}, {"base64", file::toBase64(encoded->bytes)}}));
    if (!reply.ok()) return fail(reply.error());
    if (!reply.result().isString()) return fail("the host did not say where it wrote");
    return reply.result().asString();
  }

 private:
  Dispatcher& commands_;
  DocumentCodec& codec_;
};

}  // namespace

std::unique_ptr<DesignFiles> hostDesignFiles(Dispatcher& commands, DocumentCodec& codec) {
  return std::make_unique<HostDesignFiles>(commands, codec);
}

}  // namespace vexa::script
