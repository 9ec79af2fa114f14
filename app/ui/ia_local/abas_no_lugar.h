#pragma once

// What the local AI page keeps of its models and catalogue tabs between the service's changes:
// each tab's scroll area, made once per theme and language, and the pieces inside it with the
// signature of what each shows, so that a change makes again only the pieces it touches.

#include "ui/ia_local/vagas_no_lugar.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace abas_no_lugar {

// A box holding one piece made again only when its signature changes; hidden while empty.
class Troca {
public:
    // `caixa`'s column receives the piece.
    explicit Troca(QWidget* pai = nullptr);
    QWidget* caixa() const { return _caixa; }
    QWidget* atual() const { return _atual; }
    // Keeps the piece for the same signature; otherwise lets it go and shows what `fazer` makes.
    void trocar(const QString& assinatura, const std::function<QWidget*()>& fazer);
    // Lets the piece go and hides the box.
    void esvaziar();

private:
    QWidget* _caixa;
    QVBoxLayout* _coluna;
    QPointer<QWidget> _atual;
    QString _assinatura;
};

// The downloads card of a kept tab, made while a download is unfinished: one block per
// unfinished download, by id.
struct Downloads {
    QWidget* caixa = nullptr;
    QVBoxLayout* colunaDaCaixa = nullptr;
    QPointer<QWidget> cartao;
    QVBoxLayout* lista = nullptr;
    struct Bloco {
        QString assinatura;
        QPointer<QWidget> widget;
    };
    QHash<QString, Bloco> blocos;
};

struct Modelos {
    QPointer<QScrollArea> rolagem;
    QString tema;
    QWidget* lista = nullptr;
    QVBoxLayout* colunaDaLista = nullptr;
    QWidget* vazio = nullptr;
    QHash<QString, VagaDaIaLocal*> vagas;
    Downloads downloads;
    std::unique_ptr<Troca> sugestao;
    // The height of a row as last made, kept by the rows not made yet.
    int alturaDaLinha = 58;
};

struct Catalogo {
    QPointer<QScrollArea> rolagem;
    QString tema;
    Downloads downloads;
    std::unique_ptr<Troca> buscaESugestao;
    QLabel* data = nullptr;
    std::unique_ptr<Troca> destaque;
    QString idDoDestaque;
    std::unique_ptr<Troca> barra;
    std::unique_ptr<Troca> vazio;
    std::unique_ptr<Troca> esqueleto;
    GradeDoCatalogoIaLocal* grade = nullptr;
    QHash<QString, VagaDaIaLocal*> vagas;
    struct Cabecalho {
        QString assinatura;
        QPointer<QWidget> widget;
    };
    QHash<QString, Cabecalho> cabecalhos;
};

} // namespace abas_no_lugar
