#pragma once

// The tray kit of the desktop: QSystemTrayIcon with a QMenu built from keyed items, and
// the kit's types as the tray (core/avisos/bandeja) drives them.

#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>

struct ItemDaBandeja {
    QString chave; // empty for a separator
    QString rotulo;
    bool habilitado = true;
    QString tipo = QStringLiteral("normal"); // "normal" or "separator"
};

// The system tray as the tray sees it (plataforma/bandeja_do_sistema unless a test gives
// another): an icon with a tooltip and a menu of keyed items.
class KitDaBandeja : public QObject {
    Q_OBJECT
public:
    virtual bool disponivel() = 0;
    // Throws when the icon cannot be created.
    virtual void criar(const QIcon& icone, const QString& dica) = 0;
    virtual void definirDica(const QString& dica) = 0;
    // The whole list replaces the icon's menu.
    virtual void definirMenu(const QList<ItemDaBandeja>& itens) = 0;
    virtual void destruir() = 0;
Q_SIGNALS:
    // A left press on the icon (the kit pops the menu up on a right press itself).
    void pressionadoEsquerdo();
    void clicado(const QString& chave);
};

namespace plataforma {

std::unique_ptr<KitDaBandeja> bandejaDoSistema();

} // namespace plataforma
