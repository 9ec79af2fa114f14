#pragma once

// The plugin store as a page of its own: the plugins a store catalogue publishes, each with
// "Instalar" or the "instalado" mark, installing by link, and a refresh. Installs go through the
// plugin actions (the plugin's sheet first; it always arrives switched off), so nothing of a
// plugin from the store runs until the person switches it on and the catalogue checks it again.

#include "core/loja_plugins/loja_plugins.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

class AcoesDePlugins;
class CatalogoPluginsLumora;
class QVBoxLayout;

class LojaPluginsPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLarguraMaxima = 880;

    // `fonte`: the catalogue's address (the house catalogue when empty).
    LojaPluginsPage(LojaPlugins& loja, CatalogoPluginsLumora& catalogo, AcoesDePlugins& acoes,
                    QString fonte = {}, QWidget* pai = nullptr);

    const QList<ItemDaLoja>& itens() const { return _itens; }
    bool carregando() const { return _carregando; }
    const QString& erro() const { return _erro; }

    // Never fails: a failure becomes the error shown over the last list. Only the latest of
    // overlapping loads is applied.
    QCoro::Task<> _carregar();
    QCoro::Task<> _instalar(ManifestoPluginLumora manifesto);
    QCoro::Task<> _instalarPorLink();

Q_SIGNALS:
    void voltar();
    // A load ended (its answer applied or dropped).
    void carregou();

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void _redesenhar();

    LojaPlugins& _loja;
    CatalogoPluginsLumora& _catalogo;
    AcoesDePlugins& _acoes;
    QString _fonte;
    QList<ItemDaLoja> _itens;
    bool _carregando = true;
    QString _erro;
    bool _mostrada = false;
    qint64 _geracao = 0;
    QVBoxLayout* _corpo = nullptr;
};
