#pragma once

// The plugin store client: the list a store catalogue offers, and single manifests given by
// address. HTTPS only, status 200 only, at most 512 KiB; every manifest comes switched off and
// is validated only when installed. Nothing is kept between calls.

#include "core/plugin_manifesto/plugin_manifesto.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <stdexcept>

// One offered plugin; its manifest is switched off.
struct ItemDaLoja {
    ManifestoPluginLumora manifesto;
};

// A refusal of the store: its message is what the person is shown.
class ErroDaLoja : public std::runtime_error {
public:
    explicit ErroDaLoja(const QString& mensagem) : std::runtime_error(mensagem.toStdString()), _mensagem(mensagem) {}
    const QString& mensagem() const { return _mensagem; }

private:
    QString _mensagem;
};

class LojaPlugins {
public:
    // The program's is the root's (servicos::lojaPlugins()), handed to the plugin screens.
    LojaPlugins() = default;
    static constexpr qint64 kTetoDoCorpo = 524'288;
    // A store that does not finish connecting (TLS included) within this is given up.
    static constexpr qint64 kLimiteDaConexaoMs = 20'000;

    // The house catalogue: "/plugins/catalogo.json" on the house service.
    static QString catalogoDaCasa();

    QCoro::Task<QList<ItemDaLoja>> catalogo(QString fonte);
    QCoro::Task<QList<ItemDaLoja>> catalogo() { return catalogo(catalogoDaCasa()); }
    // A bare list of entries, or an object whose "plugins" is that list; entries without a
    // manifest object, with a manifest the reader refuses, without an author or with an id
    // already listed are skipped.
    static QList<ItemDaLoja> lerCatalogo(const QString& texto);
    QCoro::Task<ManifestoPluginLumora> manifestoDeUrl(QString texto);

private:
    QCoro::Task<QString> _baixar(QString endereco);
};
