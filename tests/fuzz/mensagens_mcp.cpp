// An MCP server's output lines: each read as a message with the channel's depth limit, an
// answer's result or error taken out, its content made into the model's text, and a call's
// arguments summarised as permission prompts show them.
#include "alvo_fuzz.h"
#include "core/mcp/canal_mcp.h"
#include "core/mcp/resultado_mcp.h"

#include <exception>

LUMORA_INICIO_FUZZ

namespace {

// The channels' own reading of one answer object.
struct Leitura : CanalMcp {
    using CanalMcp::_resultadoDe;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    for (const QByteArray& linha : alvo_fuzz::bytes(dados, tamanho).split('\n')) {
        const auto lida = json::tentarLer(linha.trimmed(), 128);
        if (!lida || !lida->is_object()) continue;
        if (const Json* args = json::campo(*lida, "params")) (void)mcp::resumirArgumentosMcp(*args);
        try {
            const Json resultado = Leitura::_resultadoDe(*lida);
            if (const Json* conteudo = json::campo(resultado, "content")) {
                const ResultadoMcp r = mcp::conteudoMcpParaOModelo(*conteudo);
                if (r.imagens.size() > mcp::kImagensPorResultado) __builtin_trap();
            }
        } catch (const std::exception&) {
            // The server's error, thrown with its message.
        }
    }
    return 0;
}
