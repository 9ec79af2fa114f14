#pragma once

// The tasks, AI memory, audit log and usage tabs of the team settings page. Each loads its
// path when made, on "Atualizar" (F5 too) and on a pull down from the top, keeps what the
// server gave (the "data" objects in order; for usage the whole answer) and changes nothing
// locally: every change is sent, then the list is read again. A failed load leaves what was shown; a first
// load that failed says so with "Tentar de novo" instead of spinning for good.

#include "core/base/json.h"
#include "equipe/equipe_estado.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class QPushButton;
class QVBoxLayout;

// What the four tabs share: the load of one path, the column they draw in, the refresh row and
// the floating button.
class AbaCarregadaDaEquipe : public QWidget {
    Q_OBJECT
public:
    const ResumoEquipe& equipe() const { return _equipe; }
    QCoro::Task<> _carregar();
    // The failure of the last load while nothing was loaded yet ("" once one succeeded).
    const QString& falhaInicial() const { return _falhaInicial; }

protected:
    AbaCarregadaDaEquipe(QString prefixo, QString sufixo, ResumoEquipe equipe, QWidget* pai);
    // Takes a successful answer.
    virtual void _receber(const Json& resposta) = 0;
    virtual bool _carregada() const = 0;
    // Draws the content into `coluna`, built afresh each time.
    virtual void _desenhar(QVBoxLayout* coluna) = 0;
    void _redesenhar();
    void _avisar(const QString& texto);
    QString _base() const;
    // A floating button in the lower right corner (none: no button).
    void _definirBotao(QPushButton* botao);
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void _posicionarBotao();

    ResumoEquipe _equipe;
    QString _sufixo;
    QString _falhaInicial;
    QVBoxLayout* _raiz;
    QWidget* _conteudo = nullptr;
    QPointer<QPushButton> _botao;
};

class AbaTarefas : public AbaCarregadaDaEquipe {
    Q_OBJECT
public:
    explicit AbaTarefas(ResumoEquipe equipe, QWidget* pai = nullptr);
    const std::optional<QList<Json>>& itens() const { return _itens; }

    QCoro::Task<> _mudar(Json tarefa, QString estado);
    QCoro::Task<> _nova();

    // The label and icon of a task's state; any unknown key reads as "aberta".
    static QString rotuloDoEstado(const QString& estado);
    static QString iconeDoEstado(const QString& estado);

protected:
    void _receber(const Json& resposta) override;
    bool _carregada() const override { return true; }
    void _desenhar(QVBoxLayout* coluna) override;

private:
    std::optional<QList<Json>> _itens = QList<Json>();
};

class AbaMemoria : public AbaCarregadaDaEquipe {
    Q_OBJECT
public:
    explicit AbaMemoria(ResumoEquipe equipe, QWidget* pai = nullptr);
    const std::optional<QList<Json>>& itens() const { return _itens; }
    bool podeEditar() const { return _podeEditar; }

    // Without an entry teaches a new pair; with one edits it. A failed save opens the dialog
    // again with what was typed.
    QCoro::Task<> _editar(std::optional<Json> entrada);
    QCoro::Task<> _apagar(Json entrada);

protected:
    void _receber(const Json& resposta) override;
    bool _carregada() const override { return true; }
    void _desenhar(QVBoxLayout* coluna) override;

private:
    std::optional<QList<Json>> _itens = QList<Json>();
    bool _podeEditar = false;
};

class AbaRegistroDaEquipe : public AbaCarregadaDaEquipe {
    Q_OBJECT
public:
    explicit AbaRegistroDaEquipe(ResumoEquipe equipe, QWidget* pai = nullptr);
    const std::optional<QList<Json>>& itens() const { return _itens; }
    const QString& filtro() const { return _filtro; }
    void definirFiltro(const QString& filtro);
    // The entries the filter lets through, in the order received.
    QList<Json> mostradas() const;

protected:
    void _receber(const Json& resposta) override;
    bool _carregada() const override { return _itens.has_value(); }
    void _desenhar(QVBoxLayout* coluna) override;

private:
    std::optional<QList<Json>> _itens;
    QString _filtro = QStringLiteral("todos");
};

class AbaUsoDaEquipe : public AbaCarregadaDaEquipe {
    Q_OBJECT
public:
    explicit AbaUsoDaEquipe(ResumoEquipe equipe, QWidget* pai = nullptr);
    const std::optional<Json>& uso() const { return _uso; }
    const QString& medida() const { return _medida; }
    void definirMedida(const QString& medida);
    QList<Json> _lista(const char* chave) const;

    // A bar's filled width: the share of the maximum, at least 4 for a value of 1 or more.
    static int larguraDaBarra(qint64 valor, qint64 maximo, int disponivel);

protected:
    void _receber(const Json& resposta) override;
    bool _carregada() const override { return _uso.has_value(); }
    void _desenhar(QVBoxLayout* coluna) override;

private:
    std::optional<Json> _uso;
    QString _medida = QStringLiteral("tokens");
};
