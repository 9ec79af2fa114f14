#pragma once

// The durable record of a job a turn runs, stored in its message: its stage, request,
// criteria, evidences and pending items, the tool journal, resumption and the completion
// proof. The record is kept as its JSON object in the stored form (keys in the writer's
// order, empty optional fields left out), so every change through `definir` or the typed
// setters leaves it exactly as a save and a reload would. Copies share that object (a message
// is copied for every list and row that shows it) until one of them changes.

#include "core/base/json.h"

#include <QByteArray>
#include <QList>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// The completion proof of a job.
struct ComprovanteDaTarefa {
    QString estado = QStringLiteral("bloqueada");
    QString tipo = QStringLiteral("acao");
    bool persistenciaConfirmada = false;
    qint64 acoesConfirmadas = 0;
    qint64 geradoEm = 0;
    QStringList arquivosPersistidos;
    QStringList verificacoes;
    QStringList falhas;
    QStringList pendencias;
    QString idHandoff;

    // Concluded, persisted, with confirmed actions, no failures or pending items, and a
    // persisted file for a code change.
    bool valido() const;
    // Valid, and a code change lists a verification.
    bool verificado() const;
    bool transferido() const { return estado == u"transferida"; }

    // None for a value that is not an object. `listaInvalida` (when given) tells whether one
    // of the four lists held a value of the wrong kind (no list).
    static std::optional<ComprovanteDaTarefa> fromJson(const Json& valor, bool* listaInvalida = nullptr);
    Json toJson() const;
};

class ExecucaoDaTarefa;

// The chain of a journal entry: the SHA-256, in lower-case hexadecimal, of the chain of the
// entry before it (empty for the first) followed by the entry's compact JSON text.
QByteArray cadeiaDoDiario(const QByteArray& anterior, const QByteArray& texto);

// What a problem report may say of a job's proof: known state words, flags and bounded counts,
// never a text of the conversation. The map's ten keys, in order: "execucao_presente",
// "comprovante_presente", "etapa_execucao", "estado_comprovante", "persistencia_confirmada",
// "acoes_materiais", "acoes_confirmadas", "pendencias_execucao", "pendencias_comprovante",
// "falhas_comprovante". A state word outside its known set reads "desconhecido", a missing one
// "ausente"; counts are held to 0..1,000,000.
class DiagnosticoDeComprovante {
public:
    // Of a record (none: no record) and the material actions the caller counted in its message.
    static DiagnosticoDeComprovante daExecucao(const ExecucaoDaTarefa* execucao, qint64 acoesMateriais);
    const Json& diagnosticoComprovante() const { return _mapa; }

private:
    explicit DiagnosticoDeComprovante(Json mapa) : _mapa(std::move(mapa)) {}
    Json _mapa;
};

// One entry of the tool journal.
struct RegistroDoDiario {
    QString id;
    QString assinatura;
    QString ferramenta;
    QString rotulo;
    // "iniciada", "concluida", "falhou" or "incerta".
    QString estado = QStringLiteral("incerta");
    qint64 iniciouEm = 0;
    std::optional<qint64> concluiuEm;
    bool temEfeito = false;
    std::optional<bool> ok;
    QString saida;
    QString detalhe;
    QString diferenca;
    QString diff;

    bool terminou() const { return estado == u"concluida" || estado == u"falhou"; }
    bool estadoIncerto() const { return estado == u"incerta"; }
    bool confirmado() const { return estado == u"concluida" && ok.value_or(false); }

    // None for an entry with a value of the wrong kind (an "ok" that is no flag, a time that
    // is no number) or that is no object.
    static std::optional<RegistroDoDiario> fromJson(const Json& objeto);
    Json toJson() const;
};

class ExecucaoDaTarefa {
public:
    // A new record at stage "analisando".
    ExecucaoDaTarefa();
    // Copies share the object. There are no moves of its own, so a record moved from keeps
    // its value (a move is a copy, as cheap).
    ExecucaoDaTarefa(const ExecucaoDaTarefa&) = default;
    ExecucaoDaTarefa& operator=(const ExecucaoDaTarefa&) = default;
    ~ExecucaoDaTarefa() = default;

    // None for a missing or blank text, a text that is not a JSON object, and a record with
    // a value of the wrong kind. A journal or engine-switch element that is malformed is
    // skipped (one bad entry never costs the rest of the journal). A record whose proof is
    // valid reads as "concluida", not resumable, without a safe point.
    static std::optional<ExecucaoDaTarefa> fromJson(const std::optional<QString>& texto);
    // The stored form of the record (see the file's comment).
    const Json& toJson() const { return _dados->objeto; }
    // Whether both share one object (copies of one record, neither changed since): then they
    // are equal without comparing their trees.
    bool mesmoObjeto(const ExecucaoDaTarefa& outra) const { return _dados == outra._dados; }
    // Its compact JSON text, byte for byte `json::compacto(toJson())`. The journal's entries
    // keep their text between calls, so saving a record whose journal grew by one entry encodes
    // that entry, not the whole journal again.
    QByteArray textoGuardado() const;
    // The stored text cut around its journal's entries, for a store that keeps each entry
    // apart: `antes` + the entries joined by "," + `depois` is textoGuardado(). `cadeias[i]`
    // is cadeiaDoDiario(cadeias[i - 1] (empty for the first), textos[i]), so two journals
    // with the same chain at one entry hold the same entries up to it. The entries'
    // texts and chains are kept between calls like textoGuardado's. None without a journal.
    struct PartesGuardadas {
        QByteArray antes;
        QByteArray depois;
        QList<QByteArray> textos;
        QList<QByteArray> cadeias;
        // The whole text: textoGuardado() of the record they were cut from.
        QByteArray texto() const;
    };
    std::optional<PartesGuardadas> partesGuardadas() const;

    // ---- Stored fields
    // The stored stage; "analisando" when the record has none.
    QString etapa() const;
    QString pedido() const;
    QStringList criterios() const;
    QStringList evidencias() const;
    QStringList pendencias() const;
    bool exigeAcao() const;
    bool exigeAlteracao() const;
    bool exigeVerificacao() const;
    QList<RegistroDoDiario> diario() const;
    bool retomadaDisponivel() const;
    QString pontoSeguro() const;
    std::optional<QString> origemRetomadaId() const;
    qint64 tentativasRetomada() const;
    QString assinaturaBloqueioAnterior() const;
    QString assinaturaProgressoAnterior() const;
    bool edicaoDireta() const;
    std::optional<ComprovanteDaTarefa> comprovante() const;
    qint64 atualizadaEm() const;

    // ---- Derived
    // "concluida" when the proof is valid, else the stored stage.
    QString etapaEfetiva() const;
    bool terminou() const { return etapaEfetiva() == u"concluida"; }
    bool podeRetomar() const { return retomadaDisponivel() && !terminou(); }
    // A working stage: analysing, planning, executing, verifying, reviewing or recovering.
    bool emAndamento() const;

    // ---- Changes
    // Sets one stored field, by its JSON key; the record is then put in its stored form again.
    // A value of the wrong kind leaves the record as it was.
    void definir(const std::string& chave, Json valor);
    void definirDiario(const QList<RegistroDoDiario>& diario);
    // One journal step, changed in place: the rest of the record is not read or copied again,
    // so a step costs the same at any journal length, and the record ends exactly as
    // `definirDiario` of the whole list followed by `definir("atualizada_em", …)` leaves it.
    // Appends an entry.
    void acrescentarAoDiario(const RegistroDoDiario& entrada, qint64 atualizadaEm);
    // Replaces the entry at `indice` (nothing outside the journal).
    void substituirNoDiario(qsizetype indice, const RegistroDoDiario& entrada, qint64 atualizadaEm);
    qsizetype tamanhoDoDiario() const;
    // The entry at `indice`; none outside the journal.
    std::optional<RegistroDoDiario> entradaDoDiario(qsizetype indice) const;
    void definirComprovante(const std::optional<ComprovanteDaTarefa>& comprovante);
    void definirPendencias(const QStringList& pendencias);

private:
    struct Dados : QSharedData {
        explicit Dados(Json o) : objeto(std::move(o)) {}
        Json objeto;
    };
    explicit ExecucaoDaTarefa(Json objeto);
    // The stored object, read without a copy of its own.
    const Json& _lido() const { return _dados->objeto; }
    // The record's own object to change: copied first while other records share it.
    Json& _mutavel() { return _dados->objeto; }

    // Keeps the texts of the first `manter` journal entries, in texts of this record's own.
    void _soltarTextos(qsizetype manter);

    QSharedDataPointer<Dados> _dados;
    // The texts of the journal's first entries (a prefix of it), filled by `textoGuardado`.
    // Copies share them until one of them changes its journal, so the copy a save makes
    // fills them for the record it was made from too.
    struct TextosDoDiario;
    mutable std::shared_ptr<TextosDoDiario> _textos;
};
