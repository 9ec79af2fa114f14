#pragma once

// Model certification: live probes that prove a model can carry the agentic work of the
// code mode, and the verdict kept in the provider profile's per-model information.

#include "core/base/json.h"
#include "core/registros/models_provedor.h"
#include "llm/transport.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

enum class EstadoCertificacaoCode { aprovado, reprovado, declarado, desconhecido };
QString nomeDoEstado(EstadoCertificacaoCode estado);

enum class ProvaCode { ferramentas, streaming, cancelamento, contextoLongo, timeout, retomada };
QString nomeDaProva(ProvaCode prova);
// The six probes in the order used when results are read and completeness is tested.
const std::vector<ProvaCode>& provasNaOrdem();

namespace certificacao_modelo {
// A probe's detail or a verdict's reason as the person reads it, in the interface's
// language: a sentence with figures or a failure's text through its template, any other
// through the tables.
QString textoParaMostrar(const QString& detalhe);
} // namespace certificacao_modelo

struct ResultadoProvaCode {
    bool aprovado = false;
    QString detalhe;
    Json toJson() const;
};

// The probe results in insertion order.
using ProvasCode = std::vector<std::pair<ProvaCode, ResultadoProvaCode>>;

struct CertificacaoCode {
    EstadoCertificacaoCode estado = EstadoCertificacaoCode::desconhecido;
    QString motivo;
    std::optional<QDateTime> quando;
    ProvasCode provas;

    const ResultadoProvaCode* prova(ProvaCode p) const;
    bool completa() const;
};

// What one request to the official runtime showed.
struct RespostaRuntimeOficial {
    bool delta = false; // a "delta" with text
    bool fim = false;
    bool acao = false; // an "acao" carrying a successful tool result
    QString erro;
};

class CertificacaoDeModelo {
public:
    static QCoro::Task<CertificacaoCode> sondarCompleta(QString apiKey, QString modelo,
                                                        ProviderProfile& perfil, LlmTransport& transporte);
    static CertificacaoCode avaliar(const ProviderProfile& perfil, const QString& modelo,
                                    const QString& assinaturaEsperada);
    static QString assinaturaAmbiente(const QString& modelo, const ProviderProfile& perfil,
                                      const QString& versaoRuntime = {});

    // Official runtime (vendor command-line agents).
    static QCoro::Task<CertificacaoCode> sondarRuntimeOficialCompleta(QString modelo, ProviderProfile& perfil,
                                                                      LlmTransport& transporte,
                                                                      QString versaoRuntime);
    static QCoro::Task<bool> renovarRuntimeAposAtualizacao(std::function<bool()> aindaQuer,
                                                           ProviderProfile& perfil, LlmTransport& transporte,
                                                           QString versaoInstalada);

    // Building blocks shared by both certifications.
    static CertificacaoCode gravarParaTeste(ProviderProfile& perfil, const QString& modelo,
                                            EstadoCertificacaoCode estado, const QString& motivo,
                                            const QString& assinatura, const ProvasCode& provas,
                                            const QString& versaoRuntime = {});
    static std::optional<qint64> limiteContextoConfiguradoParaTeste(const ProviderProfile& perfil,
                                                                    const QString& modelo);
    static QString contextoParaLimiteParaTeste(qint64 limite, const QString& marcador);
    static QCoro::Task<ResultadoProvaCode> provarCancelamentoParaTeste(QString apiKey, QString modelo,
                                                                       ProviderProfile perfil,
                                                                       LlmTransport& transporte,
                                                                       ChatOptions opcoes = {});

    // The tool cycle's challenge and proof for a marker.
    static QString _desafio(const QString& marcador);
    static QString _comprovante(const QString& marcador, const QString& desafio);
    // The one valid call of a round, or none.
    static std::optional<PedidoFerramenta> pedidoValidoParaTeste(const QList<PedidoFerramenta>& pedidos,
                                                                 int rodada, const QString& esperado);

    static constexpr qint64 kInatividadeMs = 35'000;
    static constexpr qint64 kInatividadeRuntimeMs = 120'000;
    static constexpr qint64 kPrazoTimeoutMs = 3'000;
    static constexpr qint64 kEsperaCancelamentoMs = 5'000;
    static constexpr qint64 kEsperaVeredictoMs = 9'000;
    static constexpr qint64 kPrimeiraAtividadeMs = 35'000;
    static constexpr qint64 kJanelaMinima = 65'536;

private:
    static QCoro::Task<ResultadoProvaCode> _provarTimeoutReal(QString apiKey, QString modelo,
                                                              ProviderProfile perfil,
                                                              LlmTransport& transporte,
                                                              ChatOptions opcoes = {});

    static QCoro::Task<RespostaRuntimeOficial> _respostaRuntimeOficial(QString conversa, QString prompt,
                                                                       QString modelo, ProviderProfile perfil,
                                                                       LlmTransport& transporte,
                                                                       QString pasta);

    // The file's whole text, empty when it does not exist.
    static QCoro::Task<QString> _lerSeExiste(QString caminho);

    // A run's marker: "lumora-" and the time in microseconds in base 36.
    static QString _marcador();
    static ProvasCode _lerProvas(const Json& valor);
};
