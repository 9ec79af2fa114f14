// A stand-in for the inference server, for the engine's tests. It reads its script from
// "roteiro.txt" in its working folder (the engine starts it in its own folder), one
// "key=value" a line:
//   registro=PATH   write the arguments, a line "--env--" and the environment there
//   linha=TEXT      print TEXT on standard error at start (any number, in order)
//   saida=TEXT      print TEXT on standard output once /health first answers 200
//   tardia=TEXT     print TEXT on standard output when /health answers 200 the second time
//   sair=N          after the lines, exit with code N without serving
//   atraso_ms=N     /health answers 503 until N ms after start
//   saude=falha     /health always answers 500
//   chat=N          a POST under "/v1/" answers status N (200, the completion, when not given)
//   chat_atraso_ms=N  that answer comes N ms after the request
//   chat_registro=PATH  write each such request (head and body) there
// It serves GET /health on --host/--port and answers 200 only to "authorization: Bearer "
// followed by the LLAMA_API_KEY of its environment (401 otherwise). A POST under "/v1/" with
// that key gets a completion naming the model of its --alias: an event stream (two events, the
// last with "usage" and "timings", then "data: [DONE]") when its body asks for "stream":true,
// else one JSON object; without the key, 401.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

std::string minusculo(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

void responder(int c, int status, const char* texto) {
    const std::string corpo = status == 200 ? "{\"status\":\"ok\"}" : "{\"error\":\"no\"}";
    const std::string r = "HTTP/1.1 " + std::to_string(status) + " " + texto +
                          "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                          std::to_string(corpo.size()) + "\r\n\r\n" + corpo;
    (void)!write(c, r.data(), r.size());
}

std::size_t tamanhoDoCorpo(const std::string& baixo) {
    const auto i = baixo.find("\r\ncontent-length: ");
    return i == std::string::npos ? 0 : std::size_t(std::atol(baixo.c_str() + i + 18));
}

void completar(int c, const std::string& corpo, const std::string& alias) {
    std::string r;
    if (corpo.find("\"stream\":true") != std::string::npos) {
        const std::string eventos[] = {"data: {\"model\":\"" + alias +
                                           "\",\"choices\":[{\"delta\":{\"content\":\"Olá\"}}]}\n\n",
                                       "data: {\"model\":\"" + alias +
                                           "\",\"choices\":[],\"usage\":{\"completion_tokens\":2},"
                                           "\"timings\":{\"predicted_per_second\":42.5}}\n\n",
                                       "data: [DONE]\n\n"};
        r = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n";
        for (const auto& e : eventos)
            r += e;
    } else {
        const std::string json =
            "{\"model\":\"" + alias +
            "\",\"choices\":[{\"message\":{\"role\":\"assistant\",\"content\":\"Olá\"}}],"
            "\"usage\":{\"completion_tokens\":2}}";
        r = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
            std::to_string(json.size()) + "\r\n\r\n" + json;
    }
    (void)!write(c, r.data(), r.size());
}

} // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> linhas, saidas, tardias;
    std::string registro, registroDoChat, host = "127.0.0.1", alias;
    int sair = -1, porta = 0, statusDoChat = 200;
    long atrasoMs = 0, atrasoDoChatMs = 0;
    bool saudeFalha = false;
    std::ifstream roteiro("roteiro.txt");
    for (std::string l; std::getline(roteiro, l);) {
        const auto igual = l.find('=');
        if (igual == std::string::npos) continue;
        const std::string k = l.substr(0, igual), v = l.substr(igual + 1);
        if (k == "registro")
            registro = v;
        else if (k == "linha")
            linhas.push_back(v);
        else if (k == "saida")
            saidas.push_back(v);
        else if (k == "tardia")
            tardias.push_back(v);
        else if (k == "sair")
            sair = std::atoi(v.c_str());
        else if (k == "atraso_ms")
            atrasoMs = std::atol(v.c_str());
        else if (k == "saude" && v == "falha")
            saudeFalha = true;
        else if (k == "chat")
            statusDoChat = std::atoi(v.c_str());
        else if (k == "chat_atraso_ms")
            atrasoDoChatMs = std::atol(v.c_str());
        else if (k == "chat_registro")
            registroDoChat = v;
    }
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0) porta = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--host") == 0) host = argv[i + 1];
        if (std::strcmp(argv[i], "--alias") == 0) alias = argv[i + 1];
    }
    if (!registro.empty()) {
        std::ofstream r(registro);
        for (int i = 1; i < argc; ++i)
            r << argv[i] << "\n";
        r << "--env--\n";
        for (char** e = environ; *e; ++e)
            r << *e << "\n";
    }
    for (const auto& l : linhas)
        std::fprintf(stderr, "%s\n", l.c_str());
    std::fflush(stderr);
    if (sair >= 0) return sair;

    const char* chave = std::getenv("LLAMA_API_KEY");
    const std::string esperado = std::string("bearer ") + (chave ? chave : "");
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    int um = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(porta));
    inet_pton(AF_INET, host.c_str(), &a.sin_addr);
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 16) != 0) {
        std::fprintf(stderr, "couldn't bind HTTP server socket, port: %d\n", porta);
        return 1;
    }
    const auto inicio = std::chrono::steady_clock::now();
    int respostas = 0;
    for (;;) {
        const int c = accept(s, nullptr, nullptr);
        if (c < 0) continue;
        std::string pedido;
        char buf[2048];
        while (pedido.find("\r\n\r\n") == std::string::npos && pedido.size() < 16384) {
            const ssize_t n = read(c, buf, sizeof buf);
            if (n <= 0) break;
            pedido.append(buf, size_t(n));
        }
        const std::string baixo = minusculo(pedido);
        const bool autorizado = baixo.find("\r\nauthorization: " + esperado + "\r\n") != std::string::npos;
        const long passou = long(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio)
                .count());
        if (pedido.rfind("POST /v1/", 0) == 0) {
            const auto fim = pedido.find("\r\n\r\n");
            std::string corpo = fim == std::string::npos ? std::string() : pedido.substr(fim + 4);
            const std::size_t falta = tamanhoDoCorpo(baixo);
            while (corpo.size() < falta && corpo.size() < (1u << 22)) {
                const ssize_t n = read(c, buf, sizeof buf);
                if (n <= 0) break;
                corpo.append(buf, size_t(n));
            }
            if (!registroDoChat.empty())
                std::ofstream(registroDoChat, std::ios::app)
                    << pedido.substr(0, fim == std::string::npos ? pedido.size() : fim + 4) << corpo << "\n--fim--\n";
            if (atrasoDoChatMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(atrasoDoChatMs));
            if (!autorizado)
                responder(c, 401, "Unauthorized");
            else if (statusDoChat != 200)
                responder(c, statusDoChat, "Error");
            else
                completar(c, corpo, alias);
        } else if (pedido.rfind("GET /health ", 0) != 0)
            responder(c, 404, "Not Found");
        else if (!autorizado)
            responder(c, 401, "Unauthorized");
        else if (saudeFalha)
            responder(c, 500, "Internal Server Error");
        else if (passou < atrasoMs)
            responder(c, 503, "Loading");
        else {
            responder(c, 200, "OK");
            ++respostas;
            if (respostas <= 2) {
                for (const auto& l : respostas == 1 ? saidas : tardias)
                    std::printf("%s\n", l.c_str());
                std::fflush(stdout);
            }
        }
        close(c);
    }
}
