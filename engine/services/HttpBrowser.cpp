// HTTP in the browser build: the page's fetch, which never blocks the one thread there is.
// Same promises as the desktop client: timeouts, a cap on the body, results through Completions.
#ifdef __EMSCRIPTEN__

#include <emscripten/fetch.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/services/Completions.h"
#include "engine/services/Http.h"

namespace engine::services {

// Shared by the client and its requests, so the flag can still be read after the client is
// destroyed.
struct HttpClient::State {
    bool stop = false;  // the client is gone: answers still arriving are dropped
};

namespace {

// One request's data, on the heap because emscripten_fetch returns before the answer arrives. The
// fetch is given raw pointers into `request` and `headers`, so this must live until the answer is
// in; the completion posted by Finish deletes it.
struct Pending {
    std::shared_ptr<HttpClient::State> state;
    HttpRequest request;
    std::function<void(HttpResult)> done;
    std::string method;
    std::vector<const char*> headers;
};

// Compares names without regard to case. A missing header gives an empty string, and of a repeated
// one the last value is kept.
std::string Header(emscripten_fetch_t* fetch, const char* name) {
    const size_t length = emscripten_fetch_get_response_headers_length(fetch);
    if (length == 0) return {};
    // One byte more than the reported length, for the terminating null.
    std::string all(length + 1, '\0');
    emscripten_fetch_get_response_headers(fetch, all.data(), all.size());
    char** pairs = emscripten_fetch_unpack_response_headers(all.c_str());
    std::string value;
    // The unpacked array alternates name and value and ends with a null pointer.
    for (char** p = pairs; p && p[0] && p[1]; p += 2)
        if (strcasecmp(p[0], name) == 0) value = p[1];
    emscripten_fetch_free_unpacked_response_headers(pairs);
    return value;
}

// Handles success and failure alike and turns either into an HttpResult.
void Finish(emscripten_fetch_t* fetch) {
    auto* pending = static_cast<Pending*>(fetch->userData);
    HttpResult out;
    // Status 0: the browser got no answer (offline, refused, a cross-origin refusal, a timeout).
    out.status = fetch->status;
    out.connected = fetch->status != 0;
    if (fetch->status == 0) {
        out.error = "no connection (refused, unreachable, timed out or not allowed from this page)";
    } else if (fetch->numBytes > pending->request.maxBody) {
        // The whole body is already in memory here, so the cap spares the caller a large answer
        // but not the download.
        out.error = "the answer is larger than " + std::to_string(pending->request.maxBody / 1024) + " KiB";
    } else {
        if (fetch->status == 429 || fetch->status == 503) {
            const std::string after = Header(fetch, "Retry-After");
            out.retryAfter = after.empty() ? 0 : std::atof(after.c_str());
        }
        if (fetch->status < 200 || fetch->status >= 300)
            out.error = "the server answered " + std::to_string(fetch->status);
        else
            out.body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
    }
    // Closing releases the fetch and its data, so status, header and body have to be copied out
    // before this.
    emscripten_fetch_close(fetch);
    // `pending` is deleted whether or not the callback ran, so an answer dropped because of `stop`
    // does not leak it.
    Completions::Post([pending, result = std::move(out)]() mutable {
        if (!pending->state->stop && pending->done) pending->done(std::move(result));
        delete pending;
    });
}

}  // namespace

HttpClient::HttpClient() : state_(std::make_shared<State>()) {}

// Requests in flight are not aborted: they finish and free their Pending, and `stop` keeps their
// callbacks from running.
HttpClient::~HttpClient() { state_->stop = true; }

void HttpClient::Send(HttpRequest request, std::function<void(HttpResult)> done) {
    // Reports a rejected request through Completions, so `done` does not run inside Send. It moves
    // `done` away, so Send has to return straight after calling it.
    auto fail = [&](const char* why) {
        HttpResult out;
        out.error = why;
        Completions::Post([state = state_, done = std::move(done), out = std::move(out)]() mutable {
            if (!state->stop && done) done(std::move(out));
        });
    };
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    if (request.url.rfind("http://", 0) != 0 && request.url.rfind("https://", 0) != 0)
        return fail("not an http or https address");
    if (request.method != "GET" && request.method != "PUT" && request.method != "POST")
        return fail("unsupported method");

    // `request` and `done` are moved from here on; the code below has to read them through
    // `pending`.
    auto* pending = new Pending{state_, std::move(request), std::move(done), {}, {}};
    pending->method = pending->request.method;
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, pending->method.c_str(), sizeof attr.requestMethod - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    // The browser has one timeout for the whole exchange.
    attr.timeoutMSecs = static_cast<unsigned long>((pending->request.connectTimeout + pending->request.readTimeout) * 1000.0f);
    if (pending->method != "GET") {
        // Name, value, then a null pointer to end the list. The content type is read from
        // `pending->request`, not from a temporary, so the pointer stays valid.
        pending->headers = {"Content-Type", pending->request.contentType.c_str(), nullptr};
        attr.requestHeaders = pending->headers.data();
        attr.requestData = pending->request.body.data();
        attr.requestDataSize = pending->request.body.size();
    }
    attr.userData = pending;
    // Statuses such as 404 arrive through onerror, so both callbacks need the same handler to
    // report them.
    attr.onsuccess = Finish;
    attr.onerror = Finish;
    emscripten_fetch(&attr, pending->request.url.c_str());
}

// Returns at once with status 0 and an error, so ok() is false and nothing is sent.
HttpResult HttpClient::Perform(const HttpRequest&) {
    HttpResult out;
    out.error = "a blocking request would stop the page; the browser build sends requests only through Send";
    return out;
}

}  // namespace engine::services

#endif  // __EMSCRIPTEN__
