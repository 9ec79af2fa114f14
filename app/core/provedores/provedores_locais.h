#pragma once

// Model servers already running on this computer, found by probing their usual
// loopback ports over plain HTTP, and the grouping and search outcome of the
// provider picker.

#include "core/base/json.h"
#include "core/registros/presets.h"
#include "core/texto/texto_traduzivel.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

struct AlvoLocal {
    QString baseUrl;
    QString nome;
    QString presetId;
    QString rota; // the probe address
};

struct ProvedorLocalEncontrado {
    QString presetId;
    QString nome;
    QString baseUrl;
    QStringList modelos; // as the server reported them; may be empty
};

class ProvedoresLocais {
public:
    // Each probe step (connection, reply, body) gets at most this long.
    static constexpr qint64 kLimiteMs = 850;

    // The fixed targets, in the order results are given.
    static const QList<AlvoLocal>& alvos();

    // The servers that answered, in target order; only `somente`'s target when given.
    // Never fails: whatever goes wrong with a target means it was not found.
    static QCoro::Task<QList<ProvedorLocalEncontrado>> detectar(std::optional<QString> somente = {});

    // Model ids of a probe reply ("models", else "data"), trimmed, without empties or repeats.
    static QStringList modelosDaRespostaParaTeste(const Json& resposta);

    // The provider page's fill-in from a server found on its preset's target: the base URL,
    // the models and, when it reported any, the default model.
    static void aplicarAoPerfil(ProviderProfile& perfil, const ProvedorLocalEncontrado& servidor);

private:
    static QCoro::Task<std::optional<ProvedorLocalEncontrado>> _consultarAlvo(AlvoLocal alvo);

    // The JSON object of a successful GET, or none on any failure.
    static QCoro::Task<std::optional<Json>> _consultar(QUrl url, qint64 limiteMs);
};

namespace seletor_de_provedor {

inline constexpr char16_t kNenhumServidor[] =
    TEXTO_TRADUZIVEL(u"Nenhum servidor local respondeu neste computador.");
inline constexpr char16_t kVariosServidores[] =
    TEXTO_TRADUZIVEL(u"Mais de um servidor encontrado. Escolha abaixo.");

struct Grupo {
    QString titulo;
    QString icone; // "sparkles", "shield", "computer", "cloud", "sliders"
    QList<const Preset*> presets;
};

// The picker's five groups, presets in the order of the preset table.
QList<Grupo> grupos();

// What a search from the picker leads to: the preset to close with when exactly one
// server answered; otherwise the ids to mark as found and the message line.
struct ResultadoDaBuscaDeProvedor {
    const Preset* escolhido = nullptr;
    QSet<QString> encontrados;
    QString mensagem;
};
ResultadoDaBuscaDeProvedor resultadoDaBusca(const QList<ProvedorLocalEncontrado>& encontrados);

} // namespace seletor_de_provedor
