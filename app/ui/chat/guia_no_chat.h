#pragma once

// The learning guide's card at the top of the chat column: where the person is in the guide
// ("3/5 · <title>"), what to do now, and buttons to go back, go to the place the step talks
// about, skip the step or pause the guide. It shows nothing while the guide has no current
// step, and rebuilds whenever the guide changes.

#include "ui/base/servicos_da_interface.h"

#include <QString>
#include <QWidget>
#include <functional>

class AprenderLumora;
class QScrollArea;
class QVBoxLayout;

namespace guia_no_chat {

struct TextoDoPasso {
    QString titulo;
    QString instrucao;
};
// The title and instruction of a step (Portuguese; translated when shown). Any key that is
// not one of the four fixed steps is the profile step.
TextoDoPasso textoDoPasso(const QString& chave);
// The example line of a profile step: "perfil-trabalho", "perfil-programar", "perfil-equipe",
// else the beginner's.
QString exemploDoPerfil(const QString& chave);

} // namespace guia_no_chat

class GuiaNoChat : public QWidget {
    Q_OBJECT
public:
    // `irAoAlvo` is called with the step's key ("biblioteca" or "ajustes").
    GuiaNoChat(AprenderLumora& guia, std::function<void(QString)> irAoAlvo, QWidget* pai = nullptr,
               tema::Avisos& avisos = servicos_ui::avisos());

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void showEvent(QShowEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;

private:
    void _reconstruir();
    void _limitarAltura();

    AprenderLumora& _guia;
    std::function<void(QString)> _irAoAlvo;
    QScrollArea* _rolagem = nullptr;
    QWidget* _cartao = nullptr;
};

// Marks its child as a place the guide talks about: while the guide's current step is this
// marker's step (for "rascunho" also while a profile step is current) a primary frame, 3 wide
// with rounded corners, is drawn over the child. Named "alvo-aprender-" and the step.
class AlvoAprender : public QWidget {
    Q_OBJECT
public:
    AlvoAprender(AprenderLumora& guia, QString passo, QWidget* filho, QWidget* pai = nullptr,
                 tema::Avisos& avisos = servicos_ui::avisos());
    const QString& passo() const { return _passo; }
    QWidget* filho() const { return _filho; }
    bool destacado() const { return _destacado; }

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    void _atualizar();

    AprenderLumora& _guia;
    QString _passo;
    QWidget* _filho;
    QWidget* _moldura = nullptr;
    bool _destacado = false;
};
