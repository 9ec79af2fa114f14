#pragma once

// Agent team plans: one piece of work of a conversation split into two to four fronts
// that background workers carry out, each owning the paths it alone may change, some
// waiting for others. The plan is plain data; the coordinator keeps and persists it.

#include "core/base/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

enum class EstadoFrenteAgente { pendente, pronta, rodando, pausada, concluida, falhou, cancelada };
enum class TipoMensagemEquipe { progresso, pergunta, decisao, artefato, handoff };

namespace equipes_agentes {

inline constexpr const char* schemaEquipe = "lumora.agent-team.v1";
// Messages kept in a team's log; older ones are dropped.
inline constexpr int maxMensagens = 500;

QString nomeDe(EstadoFrenteAgente estado);
QString nomeDe(TipoMensagemEquipe tipo);
bool finalizado(EstadoFrenteAgente estado);

// Trims, then cuts to `limite` characters plus "…" when longer.
QString _limitar(const QString& texto, int limite);
// A stored set of texts: a list or absent; elements trimmed, empty ones and repeats dropped.
QStringList _conjunto(const Json* valor);
// Two ownership scopes cover a common path (same path, or one a folder of the other).
bool escoposSobrepostosParaTeste(const QString& a, const QString& b);

} // namespace equipes_agentes

struct FrenteAgente {
    QString id;
    QString titulo;
    QString perfilId;
    QStringList dependencias; // a set, insertion order
    QStringList ownership;    // a set, insertion order
    qint64 orcamentoTokens = 0;
    EstadoFrenteAgente estado = EstadoFrenteAgente::pendente;
    QString tarefaId;
    QString resumo;

    FrenteAgente() = default;
    FrenteAgente(QStringList dependencias, QString id, qint64 orcamentoTokens, QStringList ownership,
                 QString perfilId, QString titulo, EstadoFrenteAgente estado = EstadoFrenteAgente::pendente,
                 QString resumo = {}, QString tarefaId = {});

    Json toJson() const;
    static FrenteAgente fromJson(const Json& mapa);
};

struct MensagemEquipeAgentes {
    QString de;
    QString para; // a front's id or "coordenador"
    TipoMensagemEquipe tipo = TipoMensagemEquipe::progresso;
    QString resumo; // cut to 2000 characters on every construction
    qint64 quandoMs = 0;

    MensagemEquipeAgentes() = default;
    MensagemEquipeAgentes(QString de, QString para, QString resumo, TipoMensagemEquipe tipo,
                          std::optional<qint64> quandoMs = std::nullopt);

    Json toJson() const;
    static MensagemEquipeAgentes fromJson(const Json& mapa);
};

struct ResultadoValidacaoEquipe {
    QStringList problemas;
    bool valido() const { return problemas.isEmpty(); }
};

class PlanoEquipeAgentes {
public:
    QString id;
    QString conversaId;
    QList<FrenteAgente> frentes;
    QList<MensagemEquipeAgentes> mensagens; // oldest first
    qint64 criadoEmMs = 0;
    qint64 atualizadoEmMs = 0;

    PlanoEquipeAgentes() = default;
    PlanoEquipeAgentes(QString conversaId, QList<FrenteAgente> frentes, QString id,
                       QList<MensagemEquipeAgentes> mensagens = {},
                       std::optional<qint64> criadoEmMs = std::nullopt,
                       std::optional<qint64> atualizadoEmMs = std::nullopt);

    Json toJson() const;
    // Throws json::ErroDeFormato for a wrong schema or a key of the wrong kind.
    static PlanoEquipeAgentes fromJson(const Json& mapa);

    ResultadoValidacaoEquipe validar() const;
    const FrenteAgente* porId(const QString& frenteId) const;
    QList<FrenteAgente> prontas() const;

    // Each throws ErroDeEstado and changes nothing when refused.
    void iniciar(const QString& frenteId, const QString& tarefaId);
    void concluir(const QString& frenteId, const QString& resumo);
    void registrarMensagem(const MensagemEquipeAgentes& mensagem);

    bool finalizado() const;
    QString sinteseFinal() const;

    FrenteAgente* _porId(const QString& frenteId);
    void tocar();

private:
    bool _alcanca(const QString& inicio, const QString& alvo) const;
    bool _temCiclo() const;
};
