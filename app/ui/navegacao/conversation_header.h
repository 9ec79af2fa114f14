#pragma once

// The header above an open conversation: an optional leading control, the companion's
// details or a folder / speech-bubble icon, the title (with "Regras do projeto ativas" under
// it when project rules apply) and the trailing controls. Tinted by the conversation's mode.

#include "core/registros/models.h"

#include <QList>
#include <QWidget>
#include <optional>

class QLabel;

class ConversationHeader : public QWidget {
    Q_OBJECT
public:
    struct Dados {
        int alturaMinima = 44;
        bool regrasAtivas = false;
        Conversation conversa;
        QWidget* inicio = nullptr;
        QWidget* sinapse = nullptr;
        QList<QWidget*> acoes;
    };
    explicit ConversationHeader(Dados dados, QWidget* pai = nullptr);

    // The same header for another state of its conversation: the title, the folder or
    // speech-bubble icon and the tint follow it; the controls stay as they are.
    void definirConversa(const Conversation& conversa);
    const Conversation& conversa() const { return _dados.conversa; }

    // max(alturaMinima, max(32, 12.5 · text scale) + (10 · text scale with rules) + 4).
    static int alturaPara(int alturaMinima, bool regrasAtivas, double escalaTexto);
    // ZU mode green, code mode slate blue, else none.
    static std::optional<QColor> acentoDe(const Conversation& conversa);

Q_SIGNALS:
    void tocarTitulo();

protected:
    void paintEvent(QPaintEvent* evento) override;
    bool eventFilter(QObject* alvo, QEvent* evento) override;

private:
    void _mostrarIcone();

    Dados _dados;
    QWidget* _blocoDoTitulo = nullptr;
    QLabel* _titulo = nullptr;
    QLabel* _icone = nullptr;
};
