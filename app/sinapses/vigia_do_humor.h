#pragma once

// A companion's mood: one engine per companion, shared by everything that shows or feeds
// its mascot. The mood is the first rule that applies to what the engine was told: paused,
// a pending request, a worried reaction, thinking, the answer streaming, a routine running,
// the person typing, any other reaction, then awake, yawning or asleep by the last activity
// and the local hour. Moods cross processes by name.

#include "sinapses/sinapses_estado.h"

#include <QObject>
#include <QString>
#include <optional>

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

class VigiaDoHumor : public QObject {
    Q_OBJECT
public:
    // The engine of `sinapse` (by its id), made on first use with that record.
    static VigiaDoHumor& compartilhado(const Zerudad& sinapse);
    // Drops the engine of a companion that was deleted.
    static void soltar(const QString& sinapseId);
    static void reiniciarParaTeste();

    HumorDaSinapse humor() const { return _humor; }
    bool pessoaDigitando() const { return _pessoaDigitando; }
    qint64 ultimaAtividadeMs() const { return _ultimaAtividadeMs; }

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

Q_SIGNALS:
    void mudou();

private:
    explicit VigiaDoHumor(Zerudad sinapse);
    HumorDaSinapse _avaliar(std::optional<bool> pausada) const;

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
};
