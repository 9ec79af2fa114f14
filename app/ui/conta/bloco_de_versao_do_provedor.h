#pragma once

// The installed version of an official client and its update: the client's name and
// version, an update badge or "atualizado", the update button or its progress, the
// updater's current output line, its last error and the manual step it suggests.
// It follows the provider-runtime updater and redraws on each of its changes.

#include "ui/conta/servicos_do_provedor_na_tela.h"

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

class BlocoDeVersaoDoProvedor : public QWidget {
    Q_OBJECT
public:
    BlocoDeVersaoDoProvedor(const QString& runtimeId, bool compacto, QWidget* pai = nullptr,
                            ServicosDoProvedorNaTela servicos = {});

    // The visible texts, top to bottom (for the pages that embed it and for tests).
    QStringList textos() const;

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void _redesenhar();

    ServicosDoProvedorNaTela _servicos;
    QString _runtimeId;
    bool _compacto;
    bool _pediuConferir = false;
    QVBoxLayout* _coluna = nullptr;
};
