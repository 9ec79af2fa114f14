#pragma once

// The dialog in which the person writes one routine of a companion: its title, what to do,
// how often and when, where it runs and whether it is on. It saves nothing itself: it closes
// with the routine, and the panel sends it.

#include "sinapses/zerudad.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class Interruptor;

class EditarRotina : public QDialog {
    Q_OBJECT
public:
    // `aparelho` is this computer's device id, given to a routine moved onto it.
    EditarRotina(std::optional<RotinaDaSinapse> rotina, QString aparelho, QWidget* pai = nullptr);

    static constexpr int kMenorIntervalo = 15;
    static constexpr int kMaiorIntervalo = 10080;
    // The cloud never runs a routine more often than this.
    static constexpr int kMenorNaNuvem = 30;
    static const QList<int>& intervalos();
    // The interval items: the choices and `atual`, once each, ascending.
    static QList<int> opcoesDeIntervalo(int atual);
    // "HH:MM", 00:00 to 23:59, two digits each.
    static bool horaValida(const QString& hora);

    // The editing state, for the screen and its tests.
    const QString& freq() const { return _freq; }
    int minutos() const { return _minutos; }
    int dia() const { return _dia; }
    const QString& onde() const { return _onde; }
    bool ativa() const { return _ativa; }
    // What "Salvar" closed with; none until then.
    const std::optional<RotinaDaSinapse>& resultado() const { return _resultado; }

    void escolherFreq(const QString& freq);
    void escolherOnde(const QString& onde);
    // Closes with the routine when the title, the instruction and the hour are valid; else
    // stays open, silently.
    bool salvar();

private:
    void _montarIntervalos();
    void _atualizar();

    std::optional<RotinaDaSinapse> _original;
    QString _aparelho;
    QString _freq;
    int _minutos = 120;
    int _dia = 1;
    QString _onde;
    bool _ativa = true;
    std::optional<RotinaDaSinapse> _resultado;

    QLineEdit* _titulo = nullptr;
    QPlainTextEdit* _instrucao = nullptr;
    QComboBox* _frequencia = nullptr;
    QComboBox* _intervalo = nullptr;
    QWidget* _linhaDoIntervalo = nullptr;
    QLineEdit* _hora = nullptr;
    QWidget* _linhaDaHora = nullptr;
    QComboBox* _diaDaSemana = nullptr;
    QWidget* _linhaDoDia = nullptr;
    QComboBox* _lugar = nullptr;
    Interruptor* _interruptor = nullptr;
};

namespace sinapse_page {
// Opens the editor over `contexto`'s window; the routine "Salvar" closed with, or none.
QCoro::Task<std::optional<RotinaDaSinapse>>
editarRotina(QWidget* contexto, std::optional<RotinaDaSinapse> rotina, QString aparelho);
} // namespace sinapse_page
