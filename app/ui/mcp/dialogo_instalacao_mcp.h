#pragma once

// The install dialog of a store MCP package: runs the installer as soon as it opens, shows
// each step with its progress, and closes with the command to store for the server, or with
// nothing when the person gives up. It cannot be closed while the installation runs.

#include "core/mcp/instalador_mcp_local.h"

#include <QDialog>
#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

class DialogoInstalacaoMcp : public QDialog {
    Q_OBJECT
public:
    using Instalar =
        std::function<QCoro::Task<QString>(ItemDaLojaMcp, InstaladorMcpLocal::AoProgresso, QString)>;

    DialogoInstalacaoMcp(ItemDaLojaMcp item, QString comando, Instalar instalar, QWidget* pai = nullptr);
    ~DialogoInstalacaoMcp() override;

    // Runs the dialog; the final command, or none.
    static std::optional<QString> pedir(QWidget* pai, const ItemDaLojaMcp& item, const QString& comando);

    enum class Estado { rodando, pronto, falhou };
    Estado estado() const { return _estado; }
    std::optional<QString> comandoFinal() const { return _comando; }
    QString textoDoEstado() const;
    QString textoDoDetalhe() const;
    QString textoDosBytes() const;

    // Starts (again) from "Preparando instalação".
    void iniciar();
    void reject() override;

    // Bytes as the dialog writes them: "512 B", "1.5 KB", "2.0 MB".
    static QString tamanho(qint64 bytes);

private:
    void _progresso(const ProgressoInstalacaoMcp& p);
    void _pintar();

    ItemDaLojaMcp _item;
    QString _comandoDoCatalogo;
    Instalar _instalar;
    Estado _estado = Estado::rodando;
    ProgressoInstalacaoMcp _atual;
    std::optional<QString> _comando;
    QString _erro;
    int _tentativa = 0;
    std::shared_ptr<bool> _vivo = std::make_shared<bool>(true);

    QProgressBar* _barra = nullptr;
    QLabel* _titulo = nullptr;
    QLabel* _status = nullptr;
    QLabel* _bytes = nullptr;
    QLabel* _detalhe = nullptr;
    QLabel* _aviso = nullptr;
    QPushButton* _tentarDeNovo = nullptr;
    QPushButton* _fechar = nullptr;
    QPushButton* _continuar = nullptr;
};
