#pragma once

// Which tools a turn offers its model: the inputs are gathered by
// OfertaDeFerramentas::ferramentasPara, the choice itself is a plain function of them.

#include "core/portas/transport_tipos.h"

#include <QList>
#include <QString>
#include <functional>

class ProviderProfile;

namespace app_state {

// Everything the choice depends on, already read from the conversation and services.
struct EntradaDasFerramentas {
    // The built-in catalogue for the conversation's mode, in catalogue order.
    QList<FerramentaSpec> catalogo;
    bool segundoPlano = false;
    bool servidoresDeLinguagem = false;
    bool algumMcpAtivo = false;
    bool mcpExclusivoAtivo = false;
    bool webPermitida = false;
    bool buscaDisponivel = false;
    QList<FerramentaSpec> mcp;
    QList<FerramentaSpec> cofreDeNotas;
    QList<FerramentaSpec> mensagens;
    bool gerarImagem = false;
    // A worker's limit; empty when the conversation is no task's worker.
    std::function<bool(const QString&)> permiteAoTrabalhador;
};

QList<FerramentaSpec> escolherFerramentasDoTurno(const EntradaDasFerramentas& entrada);

bool ehFerramentaDeSegundoPlano(const QString& nome);
bool ehFerramentaDeLinguagem(const QString& nome);

// False only when the account allows ZU mode and the conversation is in it.
bool deveUsarFerramentasLocais(bool zuPermitido, bool conversaEmZu);

// Only OpenAI-compatible profiles with image generation on; the model's own metadata
// ("capacidades" first, then the metadata itself) can switch it off.
bool modeloPodeGerarImagem(const ProviderProfile& perfil, const QString& modelo);

// The "gerar_imagem" tool.
FerramentaSpec especGerarImagem();

} // namespace app_state
