#pragma once

// The automation editor: name, instruction, the engine that runs it (the conversation's own,
// a provider's model or an agent profile), how often it repeats (once, every N minutes, daily,
// weekly) and its first run in local time, picked from now on. It saves nothing: the panel
// hands what it gives to the manager, which checks it again. It opens empty, from a quick
// request's text, from a recommended template or on an automation to edit.

#include "core/automacoes/automacoes.h"
#include "core/registros/models_provedor.h"

#include <QDate>
#include <QList>
#include <QTime>
#include <utility>

#include <QDialog>
#include <functional>
#include <optional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// What the dialog gives: the name and instruction as typed (the manager trims them).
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

// A recommended automation: its icon, title, one-line description, the instruction handed
// to the agent and how often it repeats. Title and instruction go to the dialog in
// Portuguese; the panel translates what it shows.
struct ModeloAutomacao {
    QString icone;
    QString titulo;
    QString descricao;
    QString instrucao;
    FrequenciaAutomacao frequencia = FrequenciaAutomacao::umaVez;
};

namespace dialogo_de_automacao {

// The five recommendations, in the order the panel shows them.
const QList<ModeloAutomacao>& modelos();
// A local time as "05/03 09:07" (day/month hour:minute, no year).
QString dataCurta(qint64 ms);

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
    // `modelo` and `instrucaoInicial` fill a new one (the edited automation comes first).
    DialogoDeAutomacao(const std::optional<Automacao>& atual, QList<EntradaDoMotor> motores,
                       QWidget* pai = nullptr, const std::optional<ModeloAutomacao>& modelo = std::nullopt,
                       const QString& instrucaoInicial = {});

    // What "Agendar" or "Salvar" gave; none before it or after "Cancelar".
    const std::optional<DadosDaAutomacao>& dados() const { return _dados; }
    static std::optional<DadosDaAutomacao> pedir(QWidget* pai, const std::optional<Automacao>& atual,
                                                 QList<EntradaDoMotor> motores,
                                                 const std::optional<ModeloAutomacao>& modelo = std::nullopt,
                                                 const QString& instrucaoInicial = {});

    static QString nomeDaFrequencia(FrequenciaAutomacao frequencia);

    // The pickers of "Alterar" (tests answer them): a day between the first and last
    // selectable ones, from an initial one; then an hour and minute. None: cancelled.
    std::function<std::optional<QDate>(QWidget*, QDate inicial, QDate primeiro, QDate ultimo)> escolherDia;
    std::function<std::optional<QTime>(QWidget*, QTime inicial)> escolherHora;
    // "Alterar": a day, then a time; either cancelled leaves the first run as it was.
    void escolherData();
    qint64 quando() const { return _quando; }

private:
    void _redesenhar();
    void _salvar();

    QLineEdit* _titulo = nullptr;
    QPlainTextEdit* _instrucao = nullptr;
    QComboBox* _motor = nullptr;
    QButtonGroup* _frequencias = nullptr;
    QLabel* _rotuloDoIntervalo = nullptr;
    QSpinBox* _intervalo = nullptr;
    QLabel* _textoDoQuando = nullptr;
    QLabel* _recusa = nullptr;
    QPushButton* _cancelar = nullptr;
    QPushButton* _botaoSalvar = nullptr;
    std::optional<DadosDaAutomacao> _dados;
    bool _editando = false;
    // The first run, and whether the person picked it here (a picked time must lie ahead).
    qint64 _quando = 0;
    bool _quandoEscolhido = false;
    // The engine as chosen: kept from the edited automation until the menu is used.
    QString _perfil;
    QString _motorEscolhido;
};
