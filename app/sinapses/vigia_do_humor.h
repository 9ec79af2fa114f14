#pragma once

// A companion's mood: one engine per companion, shared by everything that shows or feeds
// its mascot. The mood is the first rule that applies to what the engine was told: paused,
// a pending request, a worried reaction, thinking, the answer streaming, a routine running,
// the person typing, any other reaction, then awake, yawning or asleep by the last activity
// and the local hour. Moods cross processes by name. The engine watches the program only
// while somebody listens to it, and keeps at most one timer: the next moment its mood can
// change by itself (a reaction's end, the idle limit, 23:00 or 06:00).

#include "sinapses/sinapses_estado.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

struct EventoLumora;
class SinapsesEstado;
namespace relogio {
class Temporizador;
}

// Declaration order is fixed: sprite frames are picked by it.
enum class HumorDaSinapse {
    neutro,
    feliz,
    pensando,
    concentrado,
    comemorando,
    triste,
    dormindo,
    acenando,
    confuso,
    relogio,
    digitando,
    carregando,
    descansando,
    rindo,
    curioso,
    preocupado,
    alerta,
    surpreso,
    timido,
    bravo,
    piscando,
    acolhedor,
    bocejando,
};

namespace humor_da_sinapse {
QString nome(HumorDaSinapse humor);
std::optional<HumorDaSinapse> deNome(const QString& nome);
} // namespace humor_da_sinapse

// What the engines of a companions' state read of the rest of the program; the root installs
// it on the state it made, at boot. A hook not installed reads as nothing happening.
struct FontesDoHumor {
    struct MensagemDoUsuario {
        QString id;
        QString texto;
        qint64 criadaMs = 0;
    };
    // The newest message with role "user" of `conversaId` while it is the open conversation.
    std::function<std::optional<MensagemDoUsuario>(const QString& conversaId)> ultimaDoUsuario;
    // Whether the conversation is generating, and whether its answer text is streaming.
    std::function<bool(const QString& conversaId)> gerando;
    std::function<bool(const QString& conversaId)> transmitindo;
    // Whether an automation of this companion is running.
    std::function<bool(const QString& sinapseId)> rotinaRodando;
    // The conversation of the agent task whose worker conversation this is; empty when none.
    std::function<QString(const QString& conversaFilha)> conversaDaTarefa;
    // Calls `aoMudar` on every change of the central state and of the automations, and
    // `aoEvento` for every application event, while `contexto` lives.
    std::function<void(QObject* contexto, std::function<void()> aoMudar)> ouvirEstado;
    std::function<void(QObject* contexto, std::function<void(const EventoLumora&)> aoEvento)> ouvirEventos;
};

class VigiaDoHumor;

// The mood engines of one companions' state (SinapsesEstado::humores), one per companion, and
// their sources.
struct HumoresDasSinapses {
    FontesDoHumor fontes;
    QHash<QString, std::shared_ptr<VigiaDoHumor>> motores;
};

class VigiaDoHumor : public QObject {
    Q_OBJECT
public:
    // The engine of `sinapse` (by its id) among the engines of `estado`, made on first use with
    // that record; it reads that state and goes with it.
    static VigiaDoHumor& compartilhado(const SinapsesEstado& estado, const Zerudad& sinapse);
    // Drops the engine of a companion that was deleted.
    static void soltar(const SinapsesEstado& estado, const QString& sinapseId);
    ~VigiaDoHumor() override;

    HumorDaSinapse humor() const { return _humor; }
    bool pessoaDigitando() const { return _pessoaDigitando; }
    qint64 ultimaAtividadeMs() const { return _ultimaAtividadeMs; }
    qint64 ferramentas() const { return _ferramentas; }
    bool acordado() const { return _acordado; }
    const Zerudad& sinapse() const { return _sinapse; }
    // When the pending check is due; none while asleep or with nothing to wait for.
    std::optional<qint64> proximaVerificacaoMs() const;

    // Listens to the mood's changes while `contexto` lives (or until `deixarDeOuvir`); the
    // first listener wakes the engine, the last one leaving puts it to sleep.
    QMetaObject::Connection ouvir(QObject* contexto, std::function<void()> aoMudar);
    void deixarDeOuvir(const QMetaObject::Connection& conexao);

    // What the engine is told; an absent value keeps what it had (`pausada` is never kept:
    // absent, the companion's own state says).
    struct Entradas {
        std::optional<bool> gerando;
        std::optional<bool> digitando; // the companion's answer text is streaming
        std::optional<bool> rotina;
        std::optional<bool> pedindo;
        std::optional<bool> pausada;
    };
    // Stores the inputs and works the mood out again; listeners hear only a real change.
    void atualizar(const Entradas& entradas = {});
    // Shows `humor` as the reaction for `duracaoMs`.
    void reagir(HumorDaSinapse humor, qint64 duracaoMs = 4000);
    // Whether the person is typing in the companion's conversation (true counts as activity).
    void usuarioDigitando(bool digitando);
    // The tone of a message the person wrote in `conversaId` (only the companion's own counts).
    void mensagemDoUsuario(const QString& texto, const QString& conversaId);
    // An application event of the companion's conversation or of a task working for it.
    void evento(const EventoLumora& evento);
    // Petting: shy, winking and laughing in turn, 4 s each.
    void carinho();
    // Asleep and with no listener left.
    void dispose();

Q_SIGNALS:
    void mudou();

private:
    VigiaDoHumor(const SinapsesEstado& estado, Zerudad sinapse);
    HumorDaSinapse _avaliar(std::optional<bool> pausada) const;
    void _acordar();
    void _adormecer();
    void _lerEstado();
    void _agendar();
    void _ouvinteSaiu(QObject* contexto);

    const SinapsesEstado* _estado;
    Zerudad _sinapse;
    HumorDaSinapse _humor = HumorDaSinapse::acenando;
    HumorDaSinapse _reacao = HumorDaSinapse::acenando;
    qint64 _fimDaReacaoMs = 0;
    qint64 _ultimaAtividadeMs = 0;
    bool _gerando = false;
    bool _digitando = false;
    bool _rotina = false;
    bool _pedindo = false;
    bool _pessoaDigitando = false;
    bool _triste = false;
    qint64 _ferramentas = 0;
    qint64 _carinhos = 0;
    std::optional<QString> _ultimaAnalisada;
    bool _acordado = false;
    std::unique_ptr<relogio::Temporizador> _temporizador;
    std::optional<qint64> _agendadoParaMs;
    // Holds the subscriptions of an awake engine: deleting it drops them all.
    std::unique_ptr<QObject> _escuta;
    struct Ouvinte {
        QObject* contexto;
        QMetaObject::Connection conexao;
        QMetaObject::Connection fim;
    };
    QList<Ouvinte> _ouvintes;
};
