#pragma once

// The places of the workspaces centre: every project, chat folder, SSH connection, place of
// another device and team member's PC a conversation can work in, with its connection
// state. Plain values rebuilt on every gathering; nothing here is stored. Also the team AI
// rooms read from the team inbox, the match of a cloud-held SSH session to a connection,
// the filter and order of the centre's list and the diagnosis text copied from a place.

#include "core/base/json.h"
#include "core/projetos/projeto.h"
#include "core/ssh/diario_conexoes.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

enum class TipoDeLugar { projeto, pasta, ssh, compartilhada };
enum class EstadoDoLugar { conectado, conectando, desconectado, erro, desconhecido };
// The tabs of the centre, in their order.
enum class AbaDeLugares { projetos, pastas, ssh, compartilhadas, todas };

struct LugarDeTrabalho {
    // "projeto:" + catalogue identity, "pasta:" + folder name, "equipe-pc:" + team + ":" + host.
    QString id;
    QString titulo;
    QString subtitulo;
    TipoDeLugar tipo = TipoDeLugar::projeto;
    EstadoDoLugar estado = EstadoDoLugar::desconhecido;
    std::optional<QDateTime> ultimaAtividade;
    // Since when the connection is known (live session start, else the newest journal record).
    std::optional<QDateTime> desde;
    int conversas = 0;
    int tarefas = 0;
    // Owner label, already translated.
    QString dono;

    bool operator==(const LugarDeTrabalho&) const = default;
};

// One team AI room that runs on a team member's PC.
struct SalaNoPcCompartilhado {
    QString id; // 32 lower-case hexadecimal digits
    QString nome;
    QString equipeId;
    QString hostId;
    QString hostNome;
    qint64 atividade = 0; // seconds since the epoch; 0 when unknown

    QString lugarId() const { return QStringLiteral("equipe-pc:") + equipeId + u':' + hostId; }
    bool operator==(const SalaNoPcCompartilhado&) const = default;
};

// What the gathering needs of one conversation of the list.
struct ConversaDoLugar {
    QString id;
    QString titulo;
    QString projeto;
    qint64 atualizadaEm = 0; // ms
};

// What the gathering needs of one long mission (the missions come most recently updated first).
struct MissaoDoLugar {
    QString id;
    QString conversaId;
    QString projetoId;
    QString pedido;
    QString estado; // the state's stored name
};

// What this computer knows of an SSH project's connection.
struct SituacaoSsh {
    bool conectado = false;
    bool conectando = false;
    QString ultimaFalha;
    // When the live session was established (ms); none while not connected.
    std::optional<qint64> sessaoDesde;
    // The newest connection-journal record's time (ms).
    std::optional<qint64> ultimoRegistro;
    // The stored time of the last SSH connection (ms).
    std::optional<qint64> ultimaConexao;
    // "desligada", "conectando", "aguardando", "precisaEntrar", "conectada"…
    QString automatica = QStringLiteral("desligada");
};

struct FontesDosLugares {
    QList<Projeto> recentes;
    QList<Projeto> conhecidos;
    QHash<QString, qint64> projetosEm;
    QHash<QString, qint64> projetosApagados;
    QStringList pastasChat;
    QList<ConversaDoLugar> conversas;
    QList<MissaoDoLugar> missoes;
    // Cloud session records by key (the trimmed "conexao_id" and "endpoint:" keys).
    QHash<QString, Json> sessoesNaNuvem;
    QList<SalaNoPcCompartilhado> salas;
    QHash<QString, EstadoDoLugar> estadoDosPcs;
    QString esteComputador;
    // Registry look-ups; one left empty is asked of `registro`, which must then be given.
    const Projetos* registro = nullptr;
    std::function<std::optional<Projeto>(const QString&)> porNomeUnico;
    std::function<bool(const Projeto&)> daquiMesmo;
    std::function<bool(const Projeto&)> referenciaSshAmbigua;
    // This computer's view of an SSH project's connection; none gives an empty situation.
    std::function<SituacaoSsh(const Projeto&)> situacaoSsh;
    // The translation of the fixed texts (idioma::t by default).
    std::function<QString(const QString&)> t;
};

struct LugaresReunidos {
    QList<LugarDeTrabalho> lugares;
    QHash<QString, Projeto> projetoDoLugar;
    QHash<QString, QString> pastaDoLugar;
};

namespace lugares_trabalho {

QString nomeDoTipo(TipoDeLugar tipo);
QString nomeDoEstado(EstadoDoLugar estado);
// The kind's label of the place detail ("Projeto", "Pasta", "Servidor SSH", "Compartilhada").
QString rotuloDoTipo(TipoDeLugar tipo);

// True when the record targets that connection: a non-blank "conexao_id", "host" equal once
// trimmed and lower-cased, "usuario" exactly equal and an integer "porta" equal to the port.
bool sessaoSshDoDestino(const Json& sessao, const QString& host, int porta, const QString& usuario);
// The usable rooms of the team inbox's answer; throws when a kept room's "atividade" or
// "criada_em" is present but not a number.
QList<SalaNoPcCompartilhado> salasNoPcAutorizadas(const Json& resposta);
// The table of cloud sessions of an answer of the session list; throws on an element that
// is not an object or a "porta" that is not a number.
QHash<QString, Json> tabelaDeSessoes(const Json& resposta);
// "endpoint:" + user + "@" + host trimmed and lower-cased + ":" + port.
QString chaveDoEndpoint(const QString& usuario, const QString& host, int porta);
QList<LugarDeTrabalho> filtrarLugares(const QList<LugarDeTrabalho>& lugares, AbaDeLugares aba,
                                      const QString& busca, std::optional<EstadoDoLugar> estado,
                                      bool porAtividade, std::optional<TipoDeLugar> tipo);
// Compact JSON: {"formato":"lumora-conexoes-v1","tipo","estado","conversas","tarefas","eventos"}.
QString diagnosticoDoLugar(const LugarDeTrabalho& lugar, const QList<RegistroDeConexao>& eventos);
// A moment as ISO-8601 in UTC with milliseconds (microseconds when not zero) and "Z".
QString momentoUtc(const QDateTime& em);
// A moment in local time as year-month-day hours:minutes:seconds.milliseconds.
QString momentoLocal(const QDateTime& em);

// The cloud session record that holds a project, or none.
std::optional<Json> sessaoDe(const Projeto& p, const QHash<QString, Json>& sessoes, bool ambigua);
// Whether the project's cloud reference is ambiguous.
bool referenciaAmbigua(const Projeto& p, const QHash<QString, Json>& sessoes, bool ambiguaNoRegistro);
// The state of an SSH project by its terminal situation, cloud session and automatic state.
EstadoDoLugar estadoSsh(const Projeto& p, const SituacaoSsh& s, const std::optional<Json>& sessao);
// "ssh:" + user + "@" + host lower-cased + ":" + port.
QString destino(const Projeto& p);

// The conversations of a project (newest first); none when its name is shared.
QList<ConversaDoLugar> chatsDe(const FontesDosLugares& f, const Projeto& p);
// The long missions of a place.
QList<MissaoDoLugar> tarefasDe(const FontesDosLugares& f, const QString& nome,
                               const std::optional<Projeto>& projeto = std::nullopt);
// Gathers the places: the projects, then the chat folders, then the team PCs.
LugaresReunidos reunir(const FontesDosLugares& fontes);

} // namespace lugares_trabalho
