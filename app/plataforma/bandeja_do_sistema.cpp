#include "plataforma/bandeja_do_sistema.h"

#include "core/texto/texto_literal.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace plataforma {

namespace {

class BandejaDoSistema : public KitDaBandeja {
public:
    bool disponivel() override { return QSystemTrayIcon::isSystemTrayAvailable(); }

    void criar(const QIcon& icone, const QString& dica) override {
        _menu = std::make_unique<QMenu>();
        _icone = std::make_unique<QSystemTrayIcon>(icone);
        _icone->setToolTip(texto_literal::dicaLiteral(dica));
        _icone->setContextMenu(_menu.get());
        QObject::connect(_icone.get(), &QSystemTrayIcon::activated, this,
                         [this](QSystemTrayIcon::ActivationReason r) {
                             if (r == QSystemTrayIcon::Trigger) Q_EMIT pressionadoEsquerdo();
                         });
        _icone->show();
    }

    void definirDica(const QString& dica) override {
        // The account's name and usage come from the server: shown as written.
        if (_icone) _icone->setToolTip(texto_literal::dicaLiteral(dica));
    }

    void definirMenu(const QList<ItemDaBandeja>& itens) override {
        if (!_menu) return;
        _menu->clear();
        for (const ItemDaBandeja& item : itens) {
            if (item.tipo == u"separator") {
                _menu->addSeparator();
                continue;
            }
            QAction* acao = _menu->addAction(texto_literal::textoDeBotao(item.rotulo));
            acao->setEnabled(item.habilitado);
            QObject::connect(acao, &QAction::triggered, this,
                             [this, chave = item.chave] { Q_EMIT clicado(chave); });
        }
    }

    void destruir() override {
        _icone.reset();
        _menu.reset();
    }

private:
    std::unique_ptr<QMenu> _menu;
    std::unique_ptr<QSystemTrayIcon> _icone;
};

} // namespace

std::unique_ptr<KitDaBandeja> bandejaDoSistema() {
    return std::make_unique<BandejaDoSistema>();
}

} // namespace plataforma
