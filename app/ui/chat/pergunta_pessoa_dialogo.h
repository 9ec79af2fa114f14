#pragma once

// The dialog through which the AI asks the person a multiple-choice question: one button
// per option, an optional free answer, and a way to let the AI decide. It closes itself
// when the question's time is up.

#include "core/ferramentas/perguntas_a_pessoa.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QList>
#include <optional>

class QLineEdit;
class QPushButton;

class DialogoDePergunta : public QDialog {
    Q_OBJECT
public:
    explicit DialogoDePergunta(const PerguntaParaPessoa& pergunta, QWidget* pai = nullptr);

    // The chosen or typed answer; none when the AI decides.
    const std::optional<QString>& resposta() const { return _resposta; }
    const QList<QPushButton*>& botoesDasOpcoes() const { return _opcoes; }
    // None when the question allows no other answer.
    QLineEdit* campoOutra() const { return _outra; }
    QPushButton* botaoEnviar() const { return _enviar; }
    QPushButton* botaoDeixar() const { return _deixar; }

private:
    void responder(const QString& texto);

    std::optional<QString> _resposta;
    QList<QPushButton*> _opcoes;
    QLineEdit* _outra = nullptr;
    QPushButton* _enviar = nullptr;
    QPushButton* _deixar = nullptr;
};

namespace pergunta_pessoa_dialogo {

// Shows the question over `pai` and answers with what the person chose or typed; none when
// the person lets the AI decide, the dialog closes itself at the question's limit, or the
// window under it goes away.
QCoro::Task<std::optional<QString>> pedirRespostaDaPessoa(QWidget* pai, PerguntaParaPessoa pergunta);

} // namespace pergunta_pessoa_dialogo
