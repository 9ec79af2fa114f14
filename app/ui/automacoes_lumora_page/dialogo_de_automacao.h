#pragma once

// The automation editor: title, instruction, the engine that runs it (the conversation's own,
// a provider's model or an agent profile), schedule (once, every N minutes, daily, weekly)
// and the next run in local time. It saves nothing: the panel hands what it gives to the
// manager, which checks it again.

#include "core/automacoes/automacoes.h"
#include "core/registros/models_provedor.h"

#include <QList>
#include <utility>

#include <QDialog>
#include <optional>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

struct DadosDaAutomacao {
    QString titulo;
    QString instrucao;
    FrequenciaAutomacao frequencia = FrequenciaAutomacao::diariamente;
    qint64 intervaloMinutos = automacoes::kIntervaloPadraoMinutos;
    qint64 proximaExecucao = 0; // milliseconds since the epoch
    // The engine: an agent profile's id, or a provider's id and model; all empty for the
    // conversation's own.
    QString perfil;
    QString provedorId;
    QString modelo;
};

// One entry of the engine menu: "" for the conversation's own, "<provider id>|<model>" for a
// provider's model, "perfil:<id>" for an agent profile.
struct EntradaDoMotor {
    QString valor;
    QString rotulo;
};

namespace dialogo_de_automacao {

// The menu's entries: "Como esta conversa"; for each provider in order its default model then
// the models it shows, each once; then "Perfil: <name>" for each agent profile.
QList<EntradaDoMotor> entradasDoMotor(const QList<ProviderProfile>& provedores,
                                      const QList<std::pair<QString, QString>>& perfis);

} // namespace dialogo_de_automacao

class DialogoDeAutomacao : public QDialog {
    Q_OBJECT
public:
    // `atual`: the automation being edited; none for a new one (first run in an hour).
    // `motores`: the engine menu's entries (dialogo_de_automacao::entradasDoMotor).
    DialogoDeAutomacao(const std::optional<Automacao>& atual, QList<EntradaDoMotor> motores, QWidget* pai = nullptr);

    // What "Salvar" gave; none before it or after "Cancelar".
    const std::optional<DadosDaAutomacao>& dados() const { return _dados; }
    static std::optional<DadosDaAutomacao> pedir(QWidget* pai, const std::optional<Automacao>& atual,
                                                 QList<EntradaDoMotor> motores);

    static QString nomeDaFrequencia(FrequenciaAutomacao frequencia);

private:
    void _redesenhar();
    void _salvar();

    QLineEdit* _titulo = nullptr;
    QPlainTextEdit* _instrucao = nullptr;
    QComboBox* _motor = nullptr;
    QComboBox* _frequencia = nullptr;
    QLabel* _rotuloDoIntervalo = nullptr;
    QSpinBox* _intervalo = nullptr;
    QDateTimeEdit* _proxima = nullptr;
    QPushButton* _cancelar = nullptr;
    QPushButton* _botaoSalvar = nullptr;
    std::optional<DadosDaAutomacao> _dados;
    // The engine as chosen: kept from the edited automation until the menu is used.
    QString _perfil;
    QString _motorEscolhido;
};
