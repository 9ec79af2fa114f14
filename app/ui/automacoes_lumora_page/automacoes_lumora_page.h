#pragma once

// The automations page, opened from the account menu: the person's hooks (the reactions to
// what happens in a turn), listed with their kinds of event and action, switched on and off,
// removed, and created through the hook editor.

#include "core/eventos_lumora/eventos_lumora.h"

#include <QWidget>
#include <functional>
#include <optional>

class CatalogoHooksLumora;
class QLabel;
class QVBoxLayout;

class AutomacoesLumoraPage : public QWidget {
    Q_OBJECT
public:
    explicit AutomacoesLumoraPage(CatalogoHooksLumora& hooks, QWidget* pai = nullptr);

    // Opens the hook editor and gives the new hook, or none (tests drive the dialog).
    std::function<std::optional<HookLumora>(QWidget*)> abrirEditor;

    // Opens the editor and saves what it gives; the outcome goes to the status line.
    void novoHook();
    QString textoDoEstado() const;

private:
    void _montarLista();
    void _mostrar(const QString& texto, bool erro);
    void _pintarEstado();

    CatalogoHooksLumora& _hooks;
    QVBoxLayout* _lista = nullptr;
    QLabel* _estado = nullptr;
    bool _estadoEhErro = false;
};
