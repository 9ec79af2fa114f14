#pragma once

// The detail of one place of the centre: a header with its name, state and owner, the
// place's action controls, and five tabs (overview, conversations, long tasks, and two views
// of the local connection journal). Everything it shows is handed over ready-made by the
// connections list; the detail lays it out, pages long lists by 50 and copies a diagnostic
// of the place. Also the small name prompt used to rename a connection or name a new chat
// folder. Data (names, paths, times) is shown as plain text.

#include "core/projetos/lugares_trabalho.h"
#include "core/ssh/diario_conexoes.h"

#include <QList>
#include <QPair>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

struct AtividadeDoLugar {
    QString titulo;
    QString subtitulo;
    std::function<void()> abrir;
};

struct EntradasDoDetalhe {
    LugarDeTrabalho lugar;
    // Label (Portuguese source, translated when shown) -> value (shown as it is), in order.
    QList<QPair<QString, QString>> fatos;
    QList<AtividadeDoLugar> conversas;
    QList<AtividadeDoLugar> tarefas;
    // The journal of the place's destination, newest first, at most 200.
    QList<RegistroDeConexao> eventos;
    QStringList pastas;
    // Portuguese source, translated when shown.
    QString cerca;
    // The action controls, shown under the header in this order (the detail takes them).
    QList<QWidget*> acoes;
    bool historicoFalhou = false;
    std::function<QString(const QString&)> t;
};

namespace conexoes_detalhe {
// The event's Portuguese source text.
QString textoDoEvento(const RegistroDeConexao& registro);
// The icon of a kind of place.
QString iconeDoTipo(TipoDeLugar tipo);
} // namespace conexoes_detalhe

class DetalheDoLugar : public QWidget {
    Q_OBJECT
public:
    explicit DetalheDoLugar(EntradasDoDetalhe entradas, QWidget* pai = nullptr);

    static constexpr int passo = 50;
    int aba() const { return _aba; }
    int tamanhoDaPagina() const { return _pagina; }
    void escolherAba(int aba);
    void carregarMais();
    void copiarDiagnostico();
    bool copiado() const { return _copiado; }
    const QString& idDoLugar() const { return _e.lugar.id; }
    // The view state of the detail this one replaces for the same place (a rebuild).
    void continuarDe(const DetalheDoLugar& anterior);

private:
    void _montarAba();
    QString t(const QString& s) const;

    EntradasDoDetalhe _e;
    int _aba = 0;
    int _pagina = passo;
    bool _copiado = false;
    QToolButton* _diagnostico = nullptr;
    QList<QPushButton*> _abas;
    QWidget* _conteudo = nullptr;
    QVBoxLayout* _areaDaAba = nullptr;
};

// The name prompt: the title, a one-line field of at most 60 characters with a counter, and
// "Salvar". Closes with the text on "Salvar" or Enter (`concluido`), with nothing otherwise.
class TextoDoLugar : public QWidget {
    Q_OBJECT
public:
    TextoDoLugar(const QString& titulo, const QString& texto, std::function<QString(const QString&)> t = {},
                 QWidget* pai = nullptr);
    static constexpr int limite = 60;
    QLineEdit* campo() const { return _ctrl; }

Q_SIGNALS:
    void concluido(QString texto);

private:
    QLineEdit* _ctrl = nullptr;
    QLabel* _contador = nullptr;
};
