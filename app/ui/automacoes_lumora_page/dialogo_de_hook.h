#pragma once

// The hook editor: a new hook in a few fields (identifier, action, the action's one setting,
// the kinds of event it reacts to). It saves nothing: the page passes the hook it gives to
// the catalogue, which checks the id, the address and the command.

#include "core/eventos_lumora/eventos_lumora.h"

#include <QDialog>
#include <QList>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class DialogoDeHook : public QDialog {
    Q_OBJECT
public:
    explicit DialogoDeHook(QWidget* pai = nullptr);

    // The hook "Criar" made (always switched off); none before it or after "Cancelar".
    const std::optional<HookLumora>& hook() const { return _hook; }
    // Opens it modally; the new hook, or none when cancelled.
    static std::optional<HookLumora> pedir(QWidget* pai);

    // The label of the second field for an action.
    static QString rotuloDoCampo(TipoAcaoHookLumora acao);
    // An event kind's name in the person's language (the file and the bus keep their own).
    static QString rotuloDoEvento(TipoEventoLumora tipo);

private:
    void _redesenhar();
    void _criar();

    QLineEdit* _id = nullptr;
    QComboBox* _acao = nullptr;
    QLabel* _rotuloDoCampo = nullptr;
    QLineEdit* _campo = nullptr;
    QList<QPushButton*> _chips;
    QPushButton* _cancelar = nullptr;
    QPushButton* _botaoCriar = nullptr;
    // In the order the kinds were chosen.
    QList<TipoEventoLumora> _escolhidos;
    std::optional<HookLumora> _hook;
};
