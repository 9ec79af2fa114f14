#pragma once

// The automation editor: title, instruction, schedule (once, every N minutes, daily, weekly)
// and the next run in local time. It saves nothing: the panel hands what it gives to the
// manager, which checks it again.

#include "core/automacoes/automacoes.h"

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
};

class DialogoDeAutomacao : public QDialog {
    Q_OBJECT
public:
    // `atual`: the automation being edited; none for a new one (first run in an hour).
    explicit DialogoDeAutomacao(const std::optional<Automacao>& atual, QWidget* pai = nullptr);

    // What "Salvar" gave; none before it or after "Cancelar".
    const std::optional<DadosDaAutomacao>& dados() const { return _dados; }
    static std::optional<DadosDaAutomacao> pedir(QWidget* pai, const std::optional<Automacao>& atual);

    static QString nomeDaFrequencia(FrequenciaAutomacao frequencia);

private:
    void _redesenhar();
    void _salvar();

    QLineEdit* _titulo = nullptr;
    QPlainTextEdit* _instrucao = nullptr;
    QComboBox* _frequencia = nullptr;
    QLabel* _rotuloDoIntervalo = nullptr;
    QSpinBox* _intervalo = nullptr;
    QDateTimeEdit* _proxima = nullptr;
    QPushButton* _cancelar = nullptr;
    QPushButton* _botaoSalvar = nullptr;
    std::optional<DadosDaAutomacao> _dados;
};
