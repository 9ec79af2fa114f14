#pragma once

// The card of a turn plan, shown in place of the model's answer: the plan text, its state,
// and for a proposed plan the edit and approve controls. It takes the plan and two actions
// (save a new text, approve) and runs one action at a time; a refusal shows its sentence.

#include "core/registros/plano_do_turno.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <exception>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace plano_do_turno {

// The sentence of a failed plan action: the ready sentence of a state refusal, else the
// error's text; translated.
QString mensagemDoErro(const std::exception& erro);
QString mensagemDoErro(std::exception_ptr erro);

} // namespace plano_do_turno

class CartaoPlanoDoTurno : public QFrame {
    Q_OBJECT
public:
    using Salvar = std::function<QCoro::Task<>(QString texto)>;
    using Aprovar = std::function<QCoro::Task<>()>;

    CartaoPlanoDoTurno(PlanoDoTurno plano, Salvar salvar, Aprovar aprovar, QWidget* pai = nullptr);

    // A rebuild with a plan: the field takes the new text unless the person is editing.
    void definirPlano(PlanoDoTurno plano);
    const PlanoDoTurno& plano() const { return _plano; }
    bool editando() const { return _editando; }
    bool ocupado() const { return _ocupado; }
    QPlainTextEdit* campo() const { return _campo; }

    void editar();
    void cancelar();
    QCoro::Task<> salvar();
    QCoro::Task<> aprovar();

Q_SIGNALS:
    // A failed action's sentence (also shown as a short notice).
    void falhou(const QString& mensagem);

private:
    QCoro::Task<> _fazer(std::function<QCoro::Task<>()> acao);
    void _redesenhar();

    PlanoDoTurno _plano;
    Salvar _salvar;
    Aprovar _aprovar;
    bool _editando = false;
    bool _ocupado = false;

    QLabel* _status = nullptr;
    QLabel* _texto = nullptr;
    QPlainTextEdit* _campo = nullptr;
    QLabel* _contador = nullptr;
    QLabel* _nota = nullptr;
    QWidget* _botoes = nullptr;
    QPushButton* _salvarBotao = nullptr;
    QPushButton* _cancelarBotao = nullptr;
    QPushButton* _editarBotao = nullptr;
    QPushButton* _aprovarBotao = nullptr;
};
