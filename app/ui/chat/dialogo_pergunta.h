#pragma once

// The dialog of a question the AI asks the person: the question, one button per option, an
// optional free answer, and "Deixar a IA decidir". A tap outside does not close it; after
// ten minutes without a choice it closes without an answer.

#include "core/ferramentas/pergunta_para_pessoa.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QPlainTextEdit;
namespace relogio {
class Temporizador;
}

// The dialog's content; `responder` closes it with a text, `deixar` without.
class DialogoPergunta : public QWidget {
    Q_OBJECT
public:
    DialogoPergunta(const PerguntaParaPessoa& pergunta, std::function<void(std::optional<QString>)> fechar,
                    QWidget* pai = nullptr);
    ~DialogoPergunta() override;
    QPlainTextEdit* campo() const { return _campo; }
    // Trimmed; nothing happens when nothing is left.
    void responder(const QString& texto);
    void deixar();

private:
    std::function<void(std::optional<QString>)> _fechar;
    QPlainTextEdit* _campo = nullptr;
    std::unique_ptr<relogio::Temporizador> _limite;
};

namespace dialogo_pergunta {

// Shows the dialog over the window of `contexto`: the answer, or none.
QCoro::Task<std::optional<QString>> pedirRespostaDaPessoa(QWidget* contexto, PerguntaParaPessoa pergunta);

} // namespace dialogo_pergunta
