#pragma once

// The actions around installing a plugin, shared by the screens that offer it: from a
// manifest file the person picks, from an HTTPS link, or from a store item. Every install goes
// the same road: the plugin's sheet (what it is, which servers it connects, which permissions
// it asks for) and a yes, the catalogue's checks, then the install is counted on the account.
// A plugin always arrives switched off; nothing of it runs until the person switches it on.
// Each step after a wait goes on only while the screen that asked is still shown.

#include "core/plugin_manifesto/plugin_manifesto.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

class CatalogoPluginsLumora;
class LojaPlugins;
class QWidget;

namespace acoes_de_plugins {

// A failure as the person reads it: the catalogue's and the store's sentences translated
// (several joined by a space, each on its own), names kept as they came.
QString textoDaFalha(std::exception_ptr erro);
// One sentence of a refusal, translated by its pattern.
QString traduzirFrase(const QString& frase);
// Several problems joined by a space: each sentence translated on its own.
QString traduzirRecusa(const QString& texto);

} // namespace acoes_de_plugins

class AcoesDePlugins {
public:
    struct Servicos {
        CatalogoPluginsLumora* catalogo = nullptr;
        LojaPlugins* loja = nullptr;
        // The components of this device a plugin may reference (no skills).
        std::function<ValidadorPluginLumora::Disponiveis()> componentes;
        // Counts one install on the account ("loja_instalou"); never fails.
        std::function<QCoro::Task<>()> contar;
        // The file picker (JSON only); none: cancelled.
        std::function<std::optional<QString>(QWidget*)> escolherArquivo;
        // The "Instalar por link" dialog: the typed address trimmed; none: cancelled.
        std::function<std::optional<QString>(QWidget*)> pedirLink;
        // The plugin's sheet: true only for "Instalar" (install mode).
        std::function<bool(QWidget*, const ManifestoPluginLumora&, bool paraInstalar)> ficha;
        // Shows an outcome or failure to the person.
        std::function<void(QWidget*, const QString&, bool erro)> avisar;
    };

    explicit AcoesDePlugins(Servicos servicos);
    // The program's own around the given catalogue, store and components: the account at the
    // sync provider, the system's file picker, the link dialog, the sheet, the top notice.
    static Servicos servicosDoSistema(CatalogoPluginsLumora& catalogo, LojaPlugins& loja,
                                      std::function<ValidadorPluginLumora::Disponiveis()> componentes);
    // The names of the twelve capacities.
    static const QSet<QString>& permissoes();
    // The largest manifest file read.
    static constexpr qint64 kTetoDoArquivo = 524'288;

    // The services in use (tests answer the pickers and the sheet).
    Servicos& servicos() { return _s; }

    QCoro::Task<> instalarDeArquivo(QWidget* tela);
    QCoro::Task<> instalarPorLink(QWidget* tela);
    // True when the plugin was installed; false when the person declined or it failed.
    QCoro::Task<bool> instalar(QWidget* tela, ManifestoPluginLumora manifesto);

private:
    void _avisar(const QPointer<QWidget>& tela, const QString& texto, bool erro) const;

    Servicos _s;
};

// The plugin's sheet: its name, author and version, description, the servers it connects and
// the permissions it asks for. In install mode "Cancelar" and "Instalar", with the note that it
// arrives switched off; in view mode "Fechar" only. Everything in it came from the manifest:
// plain text.
class FichaDoPlugin : public QDialog {
    Q_OBJECT
public:
    FichaDoPlugin(const ManifestoPluginLumora& manifesto, bool paraInstalar, QWidget* pai = nullptr);
    static bool mostrar(QWidget* pai, const ManifestoPluginLumora& manifesto, bool paraInstalar);
};
